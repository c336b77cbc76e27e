#include "notice/notice_banner_checks.h"

#include <algorithm>

namespace {

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isAsciiHexDigit(char c) {
    const char lower = asciiLower(c);
    return isAsciiDigit(c) || (lower >= 'a' && lower <= 'f');
}

bool isAsciiAlphanumeric(char c) {
    const char lower = asciiLower(c);
    return isAsciiDigit(c) || (lower >= 'a' && lower <= 'z');
}

// Control characters and space end an address or split it in a shell; a backslash is read as
// a slash by browsers but not by every parser, so it could move the host.
bool isForbiddenInLink(char c) {
    const auto value = static_cast<unsigned char>(c);
    return value <= 0x20 || value == 0x7F || c == '\\';
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return asciiLower(a) == asciiLower(b); });
}

bool isPort(std::string_view digits) {
    if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), isAsciiDigit)) {
        return false;
    }
    unsigned value = 0;
    for (const char c : digits) {
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= 65535;
}

// A registered name: letters, digits, '-', '.', '_', or non-ASCII bytes of an international name.
bool isRegisteredName(std::string_view host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return isAsciiAlphanumeric(c) || c == '-' || c == '.' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
    });
}

// An IPv6 literal in brackets: hexadecimal digits, ':' and '.' (an embedded IPv4 address).
bool isIpLiteral(std::string_view host) {
    return host.size() > 2 && host.front() == '[' && host.back() == ']' &&
           std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
               return isAsciiHexDigit(c) || c == ':' || c == '.';
           });
}

// host [":" port], no user info.
bool isSafeAuthority(std::string_view authority) {
    std::string_view host = authority;
    const std::size_t bracketEnd = authority.find(']');
    const std::size_t colon = authority.find(':', bracketEnd == std::string_view::npos ? 0 : bracketEnd);
    if (colon != std::string_view::npos) {
        if (!isPort(authority.substr(colon + 1))) {
            return false;
        }
        host = authority.substr(0, colon);
    }
    return host.starts_with('[') ? isIpLiteral(host) : isRegisteredName(host);
}

}  // namespace

bool isSafeBannerLink(std::string_view address) {
    if (address.empty() || address.size() > kBannerLinkMaxLength ||
        std::any_of(address.begin(), address.end(), isForbiddenInLink)) {
        return false;
    }
    std::string_view rest;
    if (startsWithNoCase(address, "http://")) {
        rest = address.substr(7);
    } else if (startsWithNoCase(address, "https://")) {
        rest = address.substr(8);
    } else {
        return false;
    }
    return isSafeAuthority(rest.substr(0, rest.find_first_of("/?#")));
}

std::string_view bannerPictureFormat(std::string_view bytes) {
    using namespace std::string_view_literals;
    struct Magic {
        std::string_view leadingBytes;
        std::string_view format;
    };
    constexpr Magic kMagics[] = {{"BM"sv, "bmp"sv},       {"\xFF\xD8\xFF"sv, "jpeg"sv}, {"GIF87a"sv, "gif"sv},
                                 {"GIF89a"sv, "gif"sv},   {"\0\0\1\0"sv, "ico"sv},     {"\0\0\2\0"sv, "cur"sv}};
    for (const Magic& magic : kMagics) {
        if (bytes.starts_with(magic.leadingBytes)) {
            return magic.format;
        }
    }
    // PCX: manufacturer 0x0A, a known version, run-length encoding.
    constexpr std::string_view kPcxVersions = "\0\2\3\4\5"sv;
    if (bytes.size() >= 3 && bytes[0] == '\x0A' && kPcxVersions.find(bytes[1]) != std::string_view::npos &&
        bytes[2] == '\x01') {
        return "pcx"sv;
    }
    return {};
}

bool isAcceptedBannerPicture(std::string_view bytes) {
    return !bannerPictureFormat(bytes).empty();
}

#include "notice/notice_banner_checks.h"

#include <algorithm>

namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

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
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(),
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
           std::all_of(host.begin() + 1, host.end() - 1,
                       [](char c) { return isAsciiHexDigit(c) || c == ':' || c == '.'; });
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
    constexpr Magic kMagics[] = {{"BM"sv, "bmp"sv},     {"\xFF\xD8\xFF"sv, "jpeg"sv}, {"GIF87a"sv, "gif"sv},
                                 {"GIF89a"sv, "gif"sv}, {"\0\0\1\0"sv, "ico"sv},      {"\0\0\2\0"sv, "cur"sv}};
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

namespace {

constexpr unsigned char kMarkerStart = 0xFF;
constexpr unsigned char kStartOfImage = 0xD8;
constexpr unsigned char kEndOfImage = 0xD9;
constexpr unsigned char kStartOfScan = 0xDA;
constexpr unsigned char kTemporary = 0x01;

unsigned char byteAt(std::string_view bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }

unsigned bigEndian16(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned>(byteAt(bytes, at)) << 8 | byteAt(bytes, at + 1);
}

// Markers that stand alone, without a length: start and end of image, restarts, TEM.
bool isStandaloneMarker(unsigned char marker) {
    return marker == kStartOfImage || marker == kEndOfImage || (marker >= 0xD0 && marker <= 0xD7) ||
           marker == kTemporary;
}

// Start of frame: 0xC0 to 0xCF but for DHT (0xC4), JPG (0xC8) and DAC (0xCC).
bool isStartOfFrame(unsigned char marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Blocks of a frame header's components (precision, height, width, component count, ...).
std::uint64_t frameBlocks(std::string_view segment) {
    if (segment.size() < 6) return 0;
    const std::uint64_t height = bigEndian16(segment, 1);
    const std::uint64_t width = bigEndian16(segment, 3);
    const std::uint64_t components = byteAt(segment, 5);
    return (width + 7) / 8 * ((height + 7) / 8) * components;
}

}  // namespace

JpegOutline jpegOutline(std::string_view bytes) {
    JpegOutline outline;
    bool frameSeen = false;
    std::size_t at = 0;
    while (at < bytes.size()) {
        // As the decoder does between segments and in scan data: skip to a 0xFF, over fill bytes
        // (more 0xFF), and take 0x00 after them as a stuffed data byte rather than a marker.
        if (byteAt(bytes, at) != kMarkerStart) {
            ++at;
            continue;
        }
        std::size_t markerAt = at + 1;
        while (markerAt < bytes.size() && byteAt(bytes, markerAt) == kMarkerStart) ++markerAt;
        if (markerAt == bytes.size()) break;
        const unsigned char marker = byteAt(bytes, markerAt);
        at = markerAt + 1;
        if (marker == 0x00 || isStandaloneMarker(marker)) {
            if (marker == kEndOfImage) break;
            continue;
        }
        // A segment: two bytes of length (counting themselves), then its content. The decoder
        // reads a length below 2 as no content.
        if (at + 2 > bytes.size()) break;
        const std::size_t length = std::max(bigEndian16(bytes, at), 2u);
        if (length > bytes.size() - at) break;
        if (marker == kStartOfScan) ++outline.scans;
        if (isStartOfFrame(marker) && !frameSeen) {
            frameSeen = true;
            outline.blocksPerScan = frameBlocks(bytes.substr(at + 2, length - 2));
        }
        at += length;
    }
    return outline;
}

bool isAcceptedBannerPicture(std::string_view bytes) {
    const std::string_view format = bannerPictureFormat(bytes);
    if (format != "jpeg") return !format.empty();
    const JpegOutline outline = jpegOutline(bytes);
    return outline.scans <= kBannerJpegScanLimit && outline.scans * (outline.blocksPerScan + 8) <= kBannerJpegWorkLimit;
}

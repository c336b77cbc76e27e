// The desktop program's notice and banner pages on arbitrary bytes: the notice text, the split of
// the banner page at CR LF (GBK two-byte characters kept whole), and the guards on the banner's
// click-through address and picture. The whole input is the page; the address checks also see
// each piece, as the program takes its link from piece 2.

#include "fuzz_check.h"
#include "notice/notice_banner_checks.h"
#include "notice/notice_pages.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool isGbkLeadByte(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    return value >= 0x81 && value <= 0xFE;
}

// Steps over `piece` a character at a time (a GBK lead byte takes the next byte with it): false
// when a CR LF starts at a character, or when `endsAtCrLf` and a lead byte is left as the last
// byte (it would have taken the CR that ended the piece).
bool hasNoCrLfBetweenCharacters(std::string_view piece, bool endsAtCrLf) {
    std::size_t at = 0;
    while (at < piece.size()) {
        if (isGbkLeadByte(piece[at])) {
            if (at + 1 == piece.size()) return !endsAtCrLf;
            at += 2;
        } else if (piece.substr(at).starts_with("\r\n")) {
            return false;
        } else {
            ++at;
        }
    }
    return true;
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(),
                                                      [](char a, char b) { return asciiLower(a) == asciiLower(b); });
}

// What every address isSafeBannerLink lets through has, whatever else it holds.
void checkSafeLink(std::string_view address) {
    FUZZ_CHECK(!address.empty() && address.size() <= kBannerLinkMaxLength);
    FUZZ_CHECK(std::none_of(address.begin(), address.end(), [](char c) {
        const auto value = static_cast<unsigned char>(c);
        return value <= 0x20 || value == 0x7F || c == '\\';
    }));
    const bool http = startsWithNoCase(address, "http://");
    FUZZ_CHECK(http || startsWithNoCase(address, "https://"));
    const std::string_view rest = address.substr(http ? 7 : 8);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    FUZZ_CHECK(!authority.empty() && authority.front() != ':');
    FUZZ_CHECK(authority.find('@') == std::string_view::npos);
}

void checkLink(std::string_view address) {
    const bool safe = isSafeBannerLink(address);
    if (safe) checkSafeLink(address);
    // The scheme's letter case never changes the answer.
    std::string flipped(address);
    for (std::size_t i = 0; i < std::min<std::size_t>(flipped.size(), 5); ++i) {
        const char c = flipped[i];
        if (c >= 'a' && c <= 'z')
            flipped[i] = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            flipped[i] = static_cast<char>(c - 'A' + 'a');
    }
    FUZZ_CHECK(isSafeBannerLink(flipped) == safe);
    // A slash at the end leaves the host alone: only the length limit can turn the answer.
    if (safe) FUZZ_CHECK(isSafeBannerLink(std::string(address) + '/') == (address.size() < kBannerLinkMaxLength));
}

// The scans are found by walking the bytes once: each is a 0xFF 0xDA pair, and bytes added at
// the end never take away one found before them.
void checkJpegOutline(std::string_view page, std::string_view longer) {
    const std::size_t scans = jpegOutline(page).scans;
    std::size_t pairs = 0;
    for (std::size_t at = 0; at + 1 < page.size(); ++at)
        if (page[at] == '\xFF' && page[at + 1] == '\xDA') ++pairs;
    FUZZ_CHECK(scans <= pairs);
    FUZZ_CHECK(jpegOutline(longer).scans >= scans);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);

    // The notice text is the page up to its first zero byte.
    const std::string text = noticeText(page);
    FUZZ_CHECK(text.find('\0') == std::string::npos);
    FUZZ_CHECK(page.substr(0, text.size()) == text);
    FUZZ_CHECK(text.size() == page.size() || page[text.size()] == '\0');

    // Pieces joined with CR LF after each give the text back, with one CR LF more when the last
    // piece was not ended by one; no piece holds a CR LF between characters.
    const std::vector<std::string> pieces = splitBannerPage(page);
    std::string joined;
    for (const std::string& piece : pieces) joined += piece + "\r\n";
    const bool lastEndsAtCrLf = joined == text;
    FUZZ_CHECK(lastEndsAtCrLf || joined == text + "\r\n");
    FUZZ_CHECK(!text.empty() || pieces.empty());
    for (std::size_t i = 0; i < pieces.size(); ++i)
        FUZZ_CHECK(hasNoCrLfBetweenCharacters(pieces[i], i + 1 < pieces.size() || lastEndsAtCrLf));

    checkLink(page);
    for (const std::string& piece : pieces) checkLink(piece);

    // A picture is known by its leading bytes: more bytes after them change nothing, but for a
    // JPEG, whose scans are counted too.
    const std::string longer = std::string(page) + "more";
    if (bannerPictureFormat(page) != "jpeg" && isAcceptedBannerPicture(page))
        FUZZ_CHECK(isAcceptedBannerPicture(longer));
    checkJpegOutline(page, longer);
    return 0;
}

#pragma once

// The guards the desktop program puts on what the notice server sends: which click-through
// addresses it opens and which picture data it hands to the image decoder. No Qt.

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::size_t kBannerLinkMaxLength = 2048;

// True only for an absolute http or https address (scheme in any case) with a non-empty host,
// an optional numeric port, no user info, no ASCII control character, space or backslash, and
// at most kBannerLinkMaxLength bytes. Bytes from 0x80 up pass, as GBK text may hold them.
bool isSafeBannerLink(std::string_view address);

// The image format that the leading bytes announce, named as Qt's image readers name it: "bmp",
// "jpeg", "gif", "ico", "cur" or "pcx"; empty for any other data.
std::string_view bannerPictureFormat(std::string_view bytes);

// What the markers of JPEG data tell before any of it is decoded.
struct JpegOutline {
    // Start-of-scan markers (0xFF 0xDA) before the end-of-image marker, found as the decoder finds
    // them: segments are stepped over by their length, anything else (entropy-coded data, stray
    // bytes) is searched for markers byte by byte. Never fewer than the decoder reads.
    std::size_t scans = 0;
    // 8 x 8 blocks of the first frame's components together, each counted at the full frame size:
    // at least what one scan of it goes through.
    std::uint64_t blocksPerScan = 0;
};
JpegOutline jpegOutline(std::string_view bytes);

// A JPEG's decoding runs through its blocks once per scan; the decoder needs about 40 to 70 ns
// for a block even when a scan holds next to no data, and some 0.4 µs to start a scan. A picture
// whose scans times (blocks + 8) exceed this, about a second of decoding, is not decoded.
inline constexpr std::uint64_t kBannerJpegWorkLimit = 16'000'000;
// No real JPEG has more scans than this (a progressive one has about ten).
inline constexpr std::size_t kBannerJpegScanLimit = 1000;

// True when the leading bytes are those of BMP, JPEG, GIF, icon, cursor or PCX data and, for a
// JPEG, its scans stay within kBannerJpegScanLimit and kBannerJpegWorkLimit. The other formats
// cost time in proportion to their pixels, which the decoder's memory limit bounds.
bool isAcceptedBannerPicture(std::string_view bytes);

#pragma once

// The guards the desktop program puts on what the notice server sends: which click-through
// addresses it opens and which picture data it hands to the image decoder. No Qt.

#include <cstddef>
#include <string_view>

inline constexpr std::size_t kBannerLinkMaxLength = 2048;

// True only for an absolute http or https address (scheme in any case) with a non-empty host,
// an optional numeric port, no user info, no ASCII control character, space or backslash, and
// at most kBannerLinkMaxLength bytes. Bytes from 0x80 up pass, as GBK text may hold them.
bool isSafeBannerLink(std::string_view address);

// The image format that the leading bytes announce, named as Qt's image readers name it: "bmp",
// "jpeg", "gif", "ico", "cur" or "pcx"; empty for any other data.
std::string_view bannerPictureFormat(std::string_view bytes);

// True when the leading bytes are those of BMP, JPEG, GIF, icon, cursor or PCX data.
bool isAcceptedBannerPicture(std::string_view bytes);

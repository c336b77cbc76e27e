#pragma once

// Reading the notice page and the banner page: pure byte work on GBK text, no Qt, no network.

#include <string>
#include <string_view>
#include <vector>

// The notice text: the page's bytes up to, not including, the first zero byte.
std::string noticeText(std::string_view page);

// Splits banner-page text into pieces at CR LF. Every CR LF ends a piece, an empty one included;
// what follows the last CR LF is a piece only when it is not empty; empty text gives no piece.
// The text is taken up to its first zero byte. A GBK lead byte (0x81-0xFE) takes the next byte
// with it, so CR LF is never found inside a two-byte character. A four-byte GB18030 sequence
// (lead, digit, lead, digit) is stepped over as two such pairs; none of its bytes is CR or LF.
std::vector<std::string> splitBannerPage(std::string_view page);

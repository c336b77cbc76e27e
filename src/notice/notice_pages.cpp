/*
 * Turns a fetched page's bytes into text by cutting them at the first zero byte. splitBannerPage
 * then splits that text into lines at each CRLF. It steps over a GBK lead byte and the byte after
 * it as one unit, so that following byte is never tested as a line break.
 */
#include "notice/notice_pages.h"

namespace {

bool isGbkLeadByte(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    return value >= 0x81 && value <= 0xFE;
}

// Bytes to text: everything before the first zero byte.
std::string_view textBeforeZero(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

}  // namespace

std::string noticeText(std::string_view page) { return std::string(textBeforeZero(page)); }

std::vector<std::string> splitBannerPage(std::string_view page) {
    const std::string_view text = textBeforeZero(page);
    std::vector<std::string> pieces;
    std::size_t pieceStart = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (isGbkLeadByte(text[at]) && at + 1 < text.size()) {
            at += 2;
        } else if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
            pieces.emplace_back(text.substr(pieceStart, at - pieceStart));
            at += 2;
            pieceStart = at;
        } else {
            ++at;
        }
    }
    if (pieceStart < text.size()) {
        pieces.emplace_back(text.substr(pieceStart));
    }
    return pieces;
}

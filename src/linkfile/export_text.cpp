#include "linkfile/export_text.h"

#include "rows/result_table.h"
#include "text/text_encoding.h"

#include <algorithm>

namespace {

// The length of the GB18030 character that `bytes` begin with, judged by the shape of its bytes
// alone (1, 2 or 4), or 1 for a byte that starts none.
std::size_t gb18030Length(std::string_view bytes) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (at(0) < 0x81 || at(0) == 0xFF || bytes.size() < 2) return 1;
    if (at(1) >= 0x30 && at(1) <= 0x39)
        return bytes.size() >= 4 && at(2) >= 0x81 && at(2) != 0xFF && at(3) >= 0x30 && at(3) <= 0x39 ? 4 : 1;
    return at(1) >= 0x40 && at(1) != 0x7F && at(1) != 0xFF ? 2 : 1;
}

// Whether the character at the front of valid GB18030 `bytes` (of `length` bytes) breaks a line
// or controls a reader: C0, DEL, C1 (U+0080-U+009F: 81 30 81 30 to 81 30 84 31), U+2028 (81 36 A6
// 35) and U+2029 (81 36 A6 36).
bool breaksLine(std::string_view bytes, std::size_t length) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (length == 1) return at(0) < 0x20 || at(0) == 0x7F;
    if (length != 4 || at(0) != 0x81) return false;
    if (at(1) == 0x30) return (at(2) - 0x81) * 10 + (at(3) - 0x30) < 32;
    return at(1) == 0x36 && at(2) == 0xA6 && (at(3) == 0x35 || at(3) == 0x36);
}

// Pieces of about this size are checked one at a time.
constexpr std::size_t kPieceSize = 4096;

}  // namespace

void writeExportLineName(std::string_view name, TextSink piece) {
    while (!name.empty()) {
        // A piece ends where a character ends, as far as the shape of the bytes tells.
        std::size_t end = 0;
        while (end < name.size() && end < kPieceSize) end += gb18030Length(name.substr(end));
        std::string line = gb18030WithBadBytesMarked(name.substr(0, end), '?');
        std::string_view rest = line;
        std::string::size_type written = 0;
        for (std::size_t i = 0; i < rest.size();) {
            const std::size_t length = std::min(gb18030Length(rest.substr(i)), rest.size() - i);
            if (breaksLine(rest.substr(i), length)) {
                piece(rest.substr(written, i - written));
                piece(" ");
                written = i + length;
            }
            i += length;
        }
        piece(rest.substr(written));
        name.remove_prefix(end);
    }
}

std::string exportLineName(std::string_view name) {
    std::string line;
    line.reserve(name.size());
    writeExportLineName(name, [&line](std::string_view piece) { line += piece; });
    return line;
}

void appendExportLine(std::string& text, std::optional<std::string_view> name, std::string_view link) {
    if (name) {
        text += '[';
        writeExportLineName(*name, [&text](std::string_view piece) { text += piece; });
        text += ']';
    }
    text += link;
    text += kExportLineEnd;
}

std::string buildExportText(const ResultTable& links, bool withNames) {
    const int rows = links.rowCount();
    // Sized up front: a million-row table would otherwise regrow the text many times.
    std::size_t size = 0;
    for (int row = 0; row < rows; ++row) {
        size += links.cell(row, columns::linkMagnet).size() + kExportLineEnd.size();
        if (withNames) size += links.cell(row, columns::linkName).size() + 2;
    }
    std::string text;
    text.reserve(size);
    for (int row = 0; row < rows; ++row) {
        const auto name =
            withNames ? std::optional<std::string_view>(links.cell(row, columns::linkName)) : std::nullopt;
        appendExportLine(text, name, links.cell(row, columns::linkMagnet));
    }
    return text;
}

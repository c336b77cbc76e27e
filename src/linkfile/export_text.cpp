#include "linkfile/export_text.h"

#include "kernel/result_table.h"
#include "kernel/text_encoding.h"

#include <algorithm>

namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

}  // namespace

std::string exportLineName(std::string_view name) {
    std::string line = gb18030WithBadBytesMarked(name, '?');
    // In valid GB18030 no byte of a multi-byte character is a control byte, so these stand alone.
    std::replace_if(line.begin(), line.end(), isControl, ' ');
    return line;
}

void appendExportLine(std::string& text, std::optional<std::string_view> name, std::string_view link) {
    if (name) {
        text += '[';
        text += exportLineName(*name);
        text += ']';
    }
    text += link;
    text += kLineEnd;
}

std::string buildExportText(const ResultTable& links, bool withNames) {
    const int rows = links.rowCount();
    // Sized up front: a million-row table would otherwise regrow the text many times.
    std::size_t size = 0;
    for (int row = 0; row < rows; ++row) {
        size += links.cell(row, columns::linkMagnet).size() + kLineEnd.size();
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

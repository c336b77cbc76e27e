#include "linkfile/export_text.h"

#include "kernel/result_table.h"

#include <string_view>

namespace {

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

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
        if (withNames) {
            text += '[';
            text += links.cell(row, columns::linkName);
            text += ']';
        }
        text += links.cell(row, columns::linkMagnet);
        text += kLineEnd;
    }
    return text;
}

#pragma once

// The text of an exported link file: one line per link-table row, each ending in CR LF.

#include <optional>
#include <string>
#include <string_view>

class ResultTable;

// Appends one line: "[" + exportLineName(name) + "]" + link when a name is given (GB18030 bytes,
// as the table holds it), else the link alone; then CR LF.
void appendExportLine(std::string& text, std::optional<std::string_view> name, std::string_view link);

// Rows in table order, as appendExportLine writes them. An empty table gives an empty text.
std::string buildExportText(const ResultTable& links, bool withNames);

// A table name (GB18030 bytes) as an export line carries it: control bytes and DEL become spaces,
// bytes that form no GB18030 character become "?", so that the "]" after it stands alone and the
// row stays one line. It keeps the name's length.
std::string exportLineName(std::string_view name);

#pragma once

// The text of an exported link file: one line per link-table row, each ending in CR LF.

#include <optional>
#include <string>
#include <string_view>

class ResultTable;

// Appends one line: "[" + name + "]" + link when a name is given (its bytes as the table holds
// them, GB18030), else the link alone; then CR LF.
void appendExportLine(std::string& text, std::optional<std::string_view> name, std::string_view link);

// Rows in table order, as appendExportLine writes them. An empty table gives an empty text.
std::string buildExportText(const ResultTable& links, bool withNames);

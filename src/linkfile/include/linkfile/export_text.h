#pragma once

// The text of an exported link file: one line per link-table row, each ending in CR LF.

#include <string>

class ResultTable;

// Rows in table order; with names each line is "[" + name + "]" + link, the name's bytes as the
// table holds them (GB18030). An empty table gives an empty text.
std::string buildExportText(const ResultTable& links, bool withNames);

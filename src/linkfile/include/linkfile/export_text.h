#pragma once

// The text of an exported link file: one line per link-table row, each ending in CR LF.

#include "text/text_sink.h"

#include <optional>
#include <string>
#include <string_view>

class ResultTable;

// Appends one line: "[" + exportLineName(name) + "]" + link when a name is given (GB18030 bytes,
// as the table holds it), else the link alone; then CR LF.
void appendExportLine(std::string& text, std::optional<std::string_view> name, std::string_view link);

// Rows in table order, as appendExportLine writes them. An empty table gives an empty text.
std::string buildExportText(const ResultTable& links, bool withNames);

// A table name (GB18030 bytes) as an export line carries it: control characters (C0, DEL, C1) and
// the line and paragraph separators U+2028, U+2029 become spaces, bytes that form no GB18030
// character become "?", so that the "]" after it stands alone and the row stays one line to any
// reader, Unicode ones included.
std::string exportLineName(std::string_view name);
// The same handed to `piece` a few KiB at a time, so that a name of any length is never copied
// whole.
void writeExportLineName(std::string_view name, TextSink piece);

inline constexpr std::string_view kExportLineEnd = "\r\n";

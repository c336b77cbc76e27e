#pragma once

// The full magnet link of a row of the link table, for the link menu's copy command.

#include "rows/result_table.h"

#include <optional>
#include <string>

// The full link (see fullMagnetLink) of a link-table row, from its torrent read again; none when
// the file cannot be read as a torrent or no longer gives the row's link.
std::optional<std::string> fullLinkOfRow(const ResultTable& links, int row);

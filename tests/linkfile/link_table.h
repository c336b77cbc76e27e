#pragma once

// Link tables for the tests, built from (name, link) pairs; names are GB18030 bytes.

#include "rows/result_table.h"

#include <string>
#include <utility>
#include <vector>

namespace linkfile_testing {

using LinkRows = std::vector<std::pair<std::string, std::string>>;

inline ResultTable makeLinkTable(const LinkRows& rows) {
    ResultTable table(3);
    for (const auto& [name, link] : rows) {
        const int row = table.appendRow();
        table.setCell(row, columns::linkPath, "/torrents/" + std::to_string(row) + ".torrent");
        table.setCell(row, columns::linkName, name);
        table.setCell(row, columns::linkMagnet, link);
    }
    return table;
}

inline const std::string kLinkA = "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567";
inline const std::string kLinkB = "magnet:?xt=urn:btih:89abcdef0123456789abcdef0123456789abcdef";
inline const std::string kLinkC = "magnet:?xt=urn:btih:fedcba9876543210fedcba9876543210fedcba98";
// "名称" and "测试" in GB18030.
inline const std::string kNameGb = "\xc3\xfb\xb3\xc6";
inline const std::string kOtherNameGb = "\xb2\xe2\xca\xd4";

}  // namespace linkfile_testing

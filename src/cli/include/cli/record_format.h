#pragma once

#include "cli/options.h"

#include <cstdint>
#include <string>

// One converted torrent as the command line prints it.
struct LinkRecord {
    std::string path;        // the file system's bytes
    std::string storedName;  // the name's bytes as the torrent holds them
    std::string infoHash;
    std::int64_t totalLength = 0;
    std::size_t fileCount = 0;
};

// A stored name as UTF-8: valid UTF-8 as it is, anything else decoded from GB18030.
std::string terminalName(const std::string& storedName);

// The record's output line, ending in '\n'. Every format keeps one record to a line: control
// characters in names and paths are escaped.
std::string formatRecord(const LinkRecord& record, OutputFormat format);

#pragma once

// The facts of a torrent file that both front ends show: the command line prints them, the
// desktop program's records are built on them.

#include "io/result.h"
#include "torrent/bencode_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Bytes [begin, end) of the file; empty when begin == end.
struct ByteSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct TorrentFacts {
    std::string name;       // the name's bytes as stored, zero bytes shown as spaces
    std::string infoHash;   // v1: SHA-1 of the info bytes, 40 lower-case hex digits
    ByteSpan infoSpan;      // where the "info" dictionary stands in the file; empty without one
    std::int64_t totalLength = 0;
    std::size_t fileCount = 0;  // 1 for a single-file torrent
};

// Reads a torrent file and gives its facts, or why it is not a torrent. Builds nothing else
// (no tracker list, dates or file paths).
Result<TorrentFacts, LoadError> readTorrentFacts(const std::string& path);

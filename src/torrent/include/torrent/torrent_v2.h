#pragma once

// BitTorrent v2: which swarms a torrent belongs to, its SHA-256 info hash, and the content its
// "file tree" describes.

#include "torrent/bencode_document.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The info dictionary says "meta version" 2: the torrent has a v2 swarm (hybrids have both).
bool hasV2Swarm(const BencodeValue& info);
// A v2 torrent without "pieces" has no v1 swarm, so a btih link over it names nothing.
bool isV2Only(const BencodeValue& info);

// 64 lower-case hex digits of the SHA-256 of the info value's bytes as they stand in the file;
// empty when the digest could not be computed (no memory).
std::string infoHashV2(std::string_view infoBytes);

struct FileTreeTotals {
    std::int64_t totalLength = 0;
    std::size_t fileCount = 0;
};
// The files that "file tree" lists: their number and summed length. None when there is no tree or
// an entry is malformed (a node that is not a dictionary, a file without a non-negative "length").
std::optional<FileTreeTotals> fileTreeTotals(const BencodeValue& info);

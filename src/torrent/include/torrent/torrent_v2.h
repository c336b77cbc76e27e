#pragma once

// BitTorrent v2: which swarms a torrent belongs to and its SHA-256 info hash (checkInfoStructure
// reads the content its "file tree" describes).

#include "torrent/bencode_document.h"

#include <string>
#include <string_view>

// The info dictionary says "meta version" 2: the torrent has a v2 swarm (hybrids have both).
bool hasV2Swarm(const BencodeValue& info);
// A v2 torrent without "pieces" has no v1 swarm, so a btih link over it names nothing.
bool isV2Only(const BencodeValue& info);

// 64 lower-case hex digits of the SHA-256 of the info value's bytes as they stand in the file;
// empty when the digest could not be computed (no memory).
std::string infoHashV2(std::string_view infoBytes);

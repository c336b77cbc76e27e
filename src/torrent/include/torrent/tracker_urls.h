#pragma once

#include "torrent/bencode_document.h"

#include <string>
#include <vector>

// The tracker addresses as written, for a full magnet link: the "announce-list" tier by tier when it
// names any (then "announce" is ignored), else "announce"; empty entries left out, each address
// once, at its first place.
std::vector<std::string> trackerUrls(const BencodeValue& metainfo);

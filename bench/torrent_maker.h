#pragma once

// Synthetic but realistic .torrent files for the benchmarks. The bencode is written here by hand,
// independent of the product's codec, so that a codec fault cannot shape its own test input.

#include <cstddef>
#include <random>
#include <string>

struct TorrentShape {
    std::size_t piecesBytes = 0;  // length of the "pieces" string, a multiple of 20
    std::size_t fileCount = 0;    // entries of a multi-file torrent; 0 makes a single-file one
};

struct MadeTorrent {
    std::string name;   // the info dictionary's "name" (UTF-8)
    std::string bytes;  // the whole metainfo file
};

// A shape drawn from what torrents in the wild look like: piece lists of a few KB up to about
// 1.5 MB, median near 50 KB; a little over half multi-file with 2 to 200 entries.
TorrentShape randomTorrentShape(std::mt19937_64& random);

// Canonical bencode (sorted keys) with announce, announce-list, comment, created by, creation date
// and an info dictionary whose random "pieces" string has the shape's length.
MadeTorrent makeTorrent(std::mt19937_64& random, const TorrentShape& shape);

// One to `maxWords` words of one script (ASCII, Chinese, Japanese, Korean, Cyrillic, or with emoji).
std::string randomTitle(std::mt19937_64& random, int maxWords);

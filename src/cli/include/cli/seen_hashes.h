#pragma once

#include "torrent/torrent_facts.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <unordered_set>

// The info hashes met so far in a run, for --unique: 20 bytes each, the v1 hash (SHA-1) or, for a
// v2-only torrent, the first 20 bytes of its SHA-256, which two different torrents share as
// rarely as a SHA-1.
class SeenHashes {
public:
    // True the first time a torrent with these hashes is met. Throws std::bad_alloc when there is no
    // room to remember it.
    bool firstSight(const TorrentFacts& facts);

private:
    using Digest = std::array<unsigned char, 20>;
    // The bytes of a cryptographic digest are as good as any hash of them.
    struct DigestHash {
        std::size_t operator()(const Digest& digest) const {
            std::size_t value;
            std::memcpy(&value, digest.data(), sizeof value);
            return value;
        }
    };
    std::unordered_set<Digest, DigestHash> seen_;
};

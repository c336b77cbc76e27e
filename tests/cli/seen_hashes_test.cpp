#include "cli/seen_hashes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TorrentFacts withHashes(std::string v1, std::string v2 = {}) {
    TorrentFacts facts;
    facts.infoHash = std::move(v1);
    facts.infoHashV2 = std::move(v2);
    return facts;
}

// Every one of the 40 hex digits counts, each of the sixteen values apart; the torrent's name and
// other facts do not.
TEST(SeenHashes, EveryDigitOfTheHashTellsTorrentsApart) {
    SeenHashes seen;
    const std::string base(40, '0');
    EXPECT_TRUE(seen.firstSight(withHashes(base)));
    for (std::size_t at = 0; at < base.size(); ++at) {
        for (const char digit : std::string("123456789abcdef")) {
            std::string hash = base;
            hash[at] = digit;
            EXPECT_TRUE(seen.firstSight(withHashes(hash))) << hash;
        }
    }
    TorrentFacts renamed = withHashes(base);
    renamed.name = "another name";
    EXPECT_FALSE(seen.firstSight(renamed));
    EXPECT_FALSE(seen.firstSight(withHashes("0000000000000000000000000000000000000001")));
}

// A hybrid is known by its v1 hash, a v2-only torrent by its v2 one.
TEST(SeenHashes, HybridsByTheirV1HashV2OnlyByTheirV2Hash) {
    SeenHashes seen;
    const std::string v1 = "eadcd2cb41568c7d2563790f794041553671d0fb";
    const std::string v2 = "5d3c7bd775b6b1e2a14ef21ef2f7624ed095a66dfa6513b8fb5e6d2136f8ed71";
    const std::string otherV2 = "0ddb497f062bc25bd0cc90a761c43719f9d54227c584d435c50f8dde5d0d7af9";
    EXPECT_TRUE(seen.firstSight(withHashes(v1, otherV2)));
    EXPECT_FALSE(seen.firstSight(withHashes(v1, v2)));
    EXPECT_TRUE(seen.firstSight(withHashes("", v2)));
    EXPECT_FALSE(seen.firstSight(withHashes("", v2)));
    EXPECT_TRUE(seen.firstSight(withHashes("", otherV2)));
}

}  // namespace

/*
 * Tests building magnet links from torrent facts. defaultMagnetLink picks a single hash: btih
 * whenever a v1 hash exists, and btmh only when there is none. fullMagnetLink adds the name, the
 * length and the trackers, percent-encoded. fullLinkOfRow rereads the torrent behind a table row
 * and refuses the row when the file has changed or is gone.
 */
#include "convert/magnet_links.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using testing_support::TempDir;

namespace {

// 40 hex digits, the size of a SHA-1 v1 info hash.
const std::string kV1 = "0123456789abcdef0123456789abcdef01234567";
// 64 hex digits, the size of a SHA-256 v2 info hash.
const std::string kV2 = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

TEST(DefaultMagnetLink, BtihWheneverThereIsAV1SwarmElseBtmh) {
    EXPECT_EQ(defaultMagnetLink(kV1, ""), "magnet:?xt=urn:btih:" + kV1);
    EXPECT_EQ(defaultMagnetLink(kV1, kV2), "magnet:?xt=urn:btih:" + kV1);  // hybrid: the v1 swarm
    // The v2 hash is given as a multihash: 0x12 for SHA-256 and 0x20 for its 32-byte length, ahead
    // of the hex digest.
    EXPECT_EQ(defaultMagnetLink("", kV2), "magnet:?xt=urn:btmh:1220" + kV2);
}

// Fills only the TorrentFacts fields that fullMagnetLink uses, so each table row below fits on a
// line.
TorrentFacts facts(std::string v1, std::string v2, std::string name, std::int64_t total,
                   std::vector<std::string> trackers) {
    TorrentFacts made;
    made.infoHash = std::move(v1);
    made.infoHashV2 = std::move(v2);
    made.name = std::move(name);
    made.totalLength = total;
    made.trackers = std::move(trackers);
    return made;
}

// In the full link, xt comes first (btih before btmh for a hybrid), then dn when the name is not
// empty, then xl always (even 0), then one tr per tracker in order.
TEST(FullMagnetLink, HashesNameLengthAndTrackersPercentEncoded) {
    const struct {
        const char* what;
        TorrentFacts facts;
        std::string link;
    } cases[] = {
        {"v1, ASCII name, one tracker", facts(kV1, "", "a b", 5, {"http://t/a"}),
         "magnet:?xt=urn:btih:" + kV1 + "&dn=a%20b&xl=5&tr=http%3A%2F%2Ft%2Fa"},
        {"hybrid: both hashes", facts(kV1, kV2, "x", 0, {}),
         "magnet:?xt=urn:btih:" + kV1 + "&xt=urn:btmh:1220" + kV2 + "&dn=x&xl=0"},
        {"v2-only", facts("", kV2, "x", 7, {"udp://u:1/", "http://h/"}),
         "magnet:?xt=urn:btmh:1220" + kV2 + "&dn=x&xl=7&tr=udp%3A%2F%2Fu%3A1%2F&tr=http%3A%2F%2Fh%2F"},
        {"UTF-8 name as it is", facts(kV1, "", "测试", 1, {}),
         "magnet:?xt=urn:btih:" + kV1 + "&dn=%E6%B5%8B%E8%AF%95&xl=1"},
        {"GB18030 name decoded first", facts(kV1, "", "\xB2\xE2\xCA\xD4", 1, {}),
         "magnet:?xt=urn:btih:" + kV1 + "&dn=%E6%B5%8B%E8%AF%95&xl=1"},
        {"undecodable bytes as U+FFFD", facts(kV1, "", "caf\xE9", 1, {}),
         "magnet:?xt=urn:btih:" + kV1 + "&dn=caf%EF%BF%BD&xl=1"},
        {"unreserved marks pass, the rest is escaped", facts(kV1, "", "-._~!*'()&=+%", 1, {}),
         "magnet:?xt=urn:btih:" + kV1 + "&dn=-._~%21%2A%27%28%29%26%3D%2B%25&xl=1"},
        {"no name, no dn", facts(kV1, "", "", 3221225472LL, {}), "magnet:?xt=urn:btih:" + kV1 + "&xl=3221225472"},
        {"tracker bytes as written", facts(kV1, "", "", 1, {"http://h/\xFF?a=1&b"}),
         "magnet:?xt=urn:btih:" + kV1 + "&xl=1&tr=http%3A%2F%2Fh%2F%FF%3Fa%3D1%26b"},
    };
    // The case label is printed on failure, so the failing case can be found.
    for (const auto& c : cases) EXPECT_EQ(fullMagnetLink(c.facts), c.link) << c.what;
}

// The row stores only the path and the short link; the full link comes from rereading the file, so
// a changed or missing file yields nullopt.
TEST(FullLinkOfRow, ReadsTheTorrentAgainAndRefusesWhenItIsGoneOrChanged) {
    TempDir dir;
    const std::string torrent =
        "d8:announce8:http://a13:announce-listll8:http://bel8:http://b8:http://cee"
        "4:infod6:lengthi9e4:name2:ab12:piece lengthi16384e6:pieces20:xxxxxxxxxxxxxxxxxxxxee";
    const std::string path = dir.write("t.torrent", torrent).string();
    const std::string hash = "5243f514dae0aa8988142bf7d30bff290f0f842e";  // by Python's hashlib
    ResultTables tables;
    appendConversionRows(tables, path, "ab", defaultMagnetLink(hash, ""));
    const auto link = fullLinkOfRow(tables.links, 0);
    ASSERT_TRUE(link);
    // announce-list tier by tier, "announce" ignored, the duplicate left out.
    EXPECT_EQ(*link, "magnet:?xt=urn:btih:" + hash + "&dn=ab&xl=9&tr=http%3A%2F%2Fb&tr=http%3A%2F%2Fc");

    // A length of 8 changes the info hash, so the file no longer matches the row and is refused.
    dir.write("t.torrent", "d4:infod6:lengthi8e4:name2:ab12:piece lengthi16384e6:pieces20:xxxxxxxxxxxxxxxxxxxxee");
    EXPECT_EQ(fullLinkOfRow(tables.links, 0), std::nullopt);  // another torrent now
    dir.write("t.torrent", "not a torrent");
    EXPECT_EQ(fullLinkOfRow(tables.links, 0), std::nullopt);
    std::filesystem::remove(path);
    EXPECT_EQ(fullLinkOfRow(tables.links, 0), std::nullopt);
}

}  // namespace

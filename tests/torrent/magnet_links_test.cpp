/*
 * Tests how magnet links and percent-encoding are built from torrent facts. defaultMagnetLink uses
 * the btih form whenever a v1 hash exists and falls back to btmh for v2-only torrents.
 * percentEncode passes ASCII letters, digits and the given marks, and writes every other byte as
 * %XX in uppercase hex. fullMagnetLink adds dn, xl and tr parameters after the hashes.
 */
#include "torrent/magnet_links.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using namespace std::string_literals;

namespace {

// kV1 has 40 hex digits, the size of a SHA-1 hash. kV2 has 64, the size of a SHA-256 hash.
const std::string kV1 = "0123456789abcdef0123456789abcdef01234567";
const std::string kV2 = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

TEST(DefaultMagnetLink, BtihWheneverThereIsAV1SwarmElseBtmh) {
    EXPECT_EQ(defaultMagnetLink(kV1, ""), "magnet:?xt=urn:btih:" + kV1);
    EXPECT_EQ(defaultMagnetLink(kV1, kV2), "magnet:?xt=urn:btih:" + kV1);  // hybrid: the v1 swarm
    // A btmh link puts 1220 ahead of the 64 digits.
    EXPECT_EQ(defaultMagnetLink("", kV2), "magnet:?xt=urn:btmh:1220" + kV2);
}

TEST(PercentEncode, OnlyLettersDigitsAndTheGivenMarksPass) {
    const std::string bytes = "aZ9-._~/ :%+\xff\x00"s;
    EXPECT_EQ(percentEncode(bytes, "-._~"), "aZ9-._~%2F%20%3A%25%2B%FF%00");
    // With no marks given, even "-._~" are escaped.
    EXPECT_EQ(percentEncode(bytes, ""), "aZ9%2D%2E%5F%7E%2F%20%3A%25%2B%FF%00");
    // Past the few KiB the encoder hands on at a time, nothing is lost or doubled at the seams.
    std::string many, expected;
    // The input is 6667 bytes: 1667 "a\xff" pairs and 3333 single bytes. It becomes 16667 encoded
    // characters, spread over several of the encoder's chunks.
    for (int i = 0; i < 5000; ++i) {
        many += (i % 3 == 0) ? "a\xff" : "\x01";
        expected += (i % 3 == 0) ? "a%FF" : "%01";
    }
    EXPECT_EQ(percentEncode(many, ""), expected);
}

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
    // Parameters come in a fixed order: xt (v1 before v2), dn only when the name is not empty, xl
    // always (even 0), then each tracker in turn. Names are converted to UTF-8 before escaping,
    // with undecodable bytes becoming U+FFFD. Tracker bytes are escaped exactly as written.
    for (const auto& c : cases) EXPECT_EQ(fullMagnetLink(c.facts), c.link) << c.what;
}

}  // namespace

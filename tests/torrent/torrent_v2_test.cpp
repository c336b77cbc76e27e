// BitTorrent v2 facts: swarms, the SHA-256 info hash over the info bytes as written, file-tree totals.
#include "torrent/torrent_v2.h"
#include "torrent/torrent.h"
#include "torrent/torrent_file_info.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

using testing_support::TempDir;

namespace {

// The decoded dictionary of `bytes`, which stay alive with it.
class Dict {
public:
    explicit Dict(std::string bytes) : bytes_(std::move(bytes)), document_(bytes_) {}
    Dict(const Dict&) = delete;
    Dict& operator=(const Dict&) = delete;
    BencodeValue value() const { return document_.root().isDictionary() ? document_.root() : BencodeValue(); }

private:
    const std::string bytes_;
    const BencodeDocument document_;
};

// Files a (5 bytes) and b/c (7 bytes); hashes by Python's hashlib.
const std::string kV2Info =
    "d9:file treed1:ad0:d6:lengthi5eee1:bd1:cd0:d6:lengthi7eeeee12:meta versioni2e4:name1:x12:piece lengthi16384ee";
const std::string kV2InfoSha256 = "12c42ff51cb43151eab7977f274f8e20fd405d59c861b4ac7320a67b0da10654";
const std::string kV2InfoSha1 = "1204535d644e190b51b0b4cb2f596fe3659f1654";

TEST(TorrentV2, SwarmsFollowMetaVersionAndPieces) {
    const struct {
        std::string info;
        bool v2, v2Only;
    } cases[] = {
        {"d4:name1:x6:pieces0:e", false, false},         {"d12:meta versioni2e4:name1:xe", true, true},
        {"d12:meta versioni2e6:pieces0:e", true, false},                                          // hybrid
        {"d12:meta versioni1e4:name1:xe", false, false}, {"d12:meta version1:2e", false, false},  // not an integer
        {"d12:meta versioni3ee", false, false},
    };
    for (const auto& c : cases) {
        const Dict dict(c.info);
        const BencodeValue info = dict.value();
        ASSERT_TRUE(info) << c.info;
        EXPECT_EQ(hasV2Swarm(info), c.v2) << c.info;
        EXPECT_EQ(isV2Only(info), c.v2Only) << c.info;
    }
}

TEST(TorrentV2, InfoHashIsSha256InLowerCaseHex) {
    EXPECT_EQ(infoHashV2(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(infoHashV2("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(infoHashV2(kV2Info), kV2InfoSha256);
}

TEST(TorrentV2, FileTreeTotals) {
    const struct {
        const char* what;
        std::string tree;  // the value of "file tree"; empty: no key
        std::optional<std::int64_t> total;
        std::size_t count;
    } cases[] = {
        {"two files, one nested", "d1:ad0:d6:lengthi5eee1:bd1:cd0:d6:lengthi7eeeee", 12, 2},
        {"an empty file", "d1:ad0:d6:lengthi0eeee", 0, 1},
        {"an empty tree", "de", 0, 0},
        {"beyond 4 GiB", "d1:ad0:d6:lengthi5000000000eee1:bd0:d6:lengthi1eeee", 5000000001LL, 2},
        {"no tree", "", std::nullopt, 0},
        {"tree is a list", "le", std::nullopt, 0},
        {"negative length", "d1:ad0:d6:lengthi-1eeee", std::nullopt, 0},
        {"length missing", "d1:ad0:d11:pieces root0:eee", std::nullopt, 0},
        {"length is a string", "d1:ad0:d6:length1:5eee", std::nullopt, 0},
        {"a node that is no dictionary", "d1:ad0:d6:lengthi5eee1:bi3ee", std::nullopt, 0},
        // Keys as a dictionary holds them: the last of a key written twice, in any order.
        {"a name written twice counts once", "d1:ad0:d6:lengthi5eee1:ad0:d6:lengthi7eeee", 7, 1},
        {"names out of order", "d1:bd0:d6:lengthi7eee1:ad0:d6:lengthi5eeee", 12, 2},
        {"a bad node hidden by a later one", "d1:ai3e1:ad0:d6:lengthi5eeee", 5, 1},
    };
    for (const auto& c : cases) {
        const Dict dict("d" + (c.tree.empty() ? "" : "9:file tree" + c.tree) + "12:meta versioni2ee");
        const BencodeValue info = dict.value();
        ASSERT_TRUE(info) << c.what;
        const auto totals = fileTreeTotals(info);
        ASSERT_EQ(totals.has_value(), c.total.has_value()) << c.what;
        if (!totals) continue;
        EXPECT_EQ(totals->totalLength, *c.total) << c.what;
        EXPECT_EQ(totals->fileCount, c.count) << c.what;
    }
}

TEST(TorrentV2, RecordsCarryTheHashesOfTheirSwarms) {
    TempDir dir;
    // v2-only: no v1 hash, the v2 hash, length and count from the file tree.
    const std::string v2Only = dir.write("v2.torrent", "d8:announce3:url4:info" + kV2Info + "e").string();
    auto loaded = loadTorrentFileInfo(v2Only);
    ASSERT_TRUE(loaded);
    auto info = std::move(*loaded);
    EXPECT_EQ(info->infoHash, "");
    EXPECT_EQ(info->infoHashV2, kV2InfoSha256);
    EXPECT_EQ(info->totalLength, 12);
    EXPECT_EQ(info->name, "x");
    CTorrent torrent;
    ASSERT_TRUE(torrent.load(v2Only));
    EXPECT_TRUE(torrent.isV2Only());
    EXPECT_EQ(torrent.getFileCount(), 2u);
    EXPECT_EQ(torrent.getInfoHash(), kV2InfoSha1);  // the query itself still answers

    // Hybrid: both hashes over the same bytes; length and files from the v1 keys.
    const std::string hybridInfo = "d5:filesld6:lengthi5e4:pathl1:aeed6:lengthi7e4:pathl1:b1:ceee" +
                                   kV2Info.substr(1, kV2Info.size() - 2) + "6:pieces20:" + std::string(20, 'p') + "e";
    const std::string hybrid = dir.write("hybrid.torrent", "d4:info" + hybridInfo + "e").string();
    loaded = loadTorrentFileInfo(hybrid);
    ASSERT_TRUE(loaded);
    info = std::move(*loaded);
    EXPECT_EQ(info->infoHash.size(), 40u);
    EXPECT_EQ(info->infoHashV2, infoHashV2(hybridInfo));
    EXPECT_EQ(info->fileLengths, (std::vector<std::int64_t>{5, 7}));
    ASSERT_TRUE(torrent.load(hybrid));
    EXPECT_FALSE(torrent.isV2Only());

    // v1: no v2 hash, and a failed load forgets the one before.
    ASSERT_TRUE(torrent.load(v2Only));
    EXPECT_FALSE(torrent.load(dir.write("bad.torrent", "junk").string()));
    EXPECT_EQ(torrent.getInfoHashV2(), "");
    info = readTorrentFileInfo(dir.write("v1.torrent", "d4:infod6:lengthi1e4:name1:a6:pieces0:ee").string());
    EXPECT_EQ(info->infoHash.size(), 40u);
    EXPECT_EQ(info->infoHashV2, "");
}

}  // namespace

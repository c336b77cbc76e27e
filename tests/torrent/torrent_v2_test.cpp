// BitTorrent v2 facts: swarms, the SHA-256 info hash over the info bytes as written, file-tree content.
#include "torrent/torrent_v2.h"
#include "torrent/info_structure.h"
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
    // bytes_ is declared before document_, so it is built first and the document is parsed from
    // the stored string, not from the moved-from argument.
    explicit Dict(std::string bytes) : bytes_(std::move(bytes)), document_(bytes_) {}
    // With copies disabled, each document stays with the one string it was built from.
    Dict(const Dict&) = delete;
    Dict& operator=(const Dict&) = delete;
    // Returns the root only when it is a dictionary, and otherwise a default BencodeValue, which
    // the tests treat as false.
    BencodeValue value() const { return document_.root().isDictionary() ? document_.root() : BencodeValue(); }

private:
    const std::string bytes_;
    const BencodeDocument document_;
};

// Files a (5 bytes) and b/c (7 bytes); hashes by Python's hashlib.
const std::string kV2Info = "d9:file treed1:ad0:d6:lengthi5e11:pieces root32:" + std::string(32, 'r') +
                            "ee1:bd1:cd0:d6:lengthi7e11:pieces root32:" + std::string(32, 's') +
                            "eeee12:meta versioni2e4:name1:x12:piece lengthi16384ee";
// The expected SHA-256 of kV2Info, which infoHashV2 and the loaded records must both match.
const std::string kV2InfoSha256 = "2cdf4b665a0cf41c314ca34bad623a303062d532501d49e061a5641fc6140d60";
// The SHA-1 of the same kV2Info bytes, which CTorrent::getInfoHash still gives for a v2-only
// torrent.
const std::string kV2InfoSha1 = "faba4549fba2f45361f84263b459993bc1ed1209";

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
    // The empty string and abc are the standard SHA-256 test vectors, written as lowercase hex.
    EXPECT_EQ(infoHashV2(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(infoHashV2("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(infoHashV2(kV2Info), kV2InfoSha256);
}

TEST(TorrentV2, FileTreeContent) {
    const std::string root = "11:pieces root32:" + std::string(32, 'r');
    const auto file = [&root](const std::string& length) { return "d0:d6:lengthi" + length + "e" + root + "ee"; };
    const struct {
        const char* what;
        std::string tree;  // the value of "file tree"
        std::int64_t total;
        std::size_t count;
        LoadError error;
    } cases[] = {
        {"two files, one nested", "d1:a" + file("5") + "1:bd1:c" + file("7") + "ee", 12, 2, LoadError::none},
        {"an empty file counts", "d1:a" + file("5") + "1:bd0:d6:lengthi0eeee", 5, 2, LoadError::none},
        {"beyond 4 GiB", "d1:a" + file("5000000000") + "1:b" + file("1") + "e", 5000000001LL, 2, LoadError::none},
        {"names out of order", "d1:b" + file("7") + "1:a" + file("5") + "e", 12, 2, LoadError::none},
        // The first of a name written twice counts, in any order, as clients read it.
        {"a name written twice counts once", "d1:a" + file("5") + "1:a" + file("7") + "e", 5, 1, LoadError::none},
        {"a later bad node under the same name", "d1:b" + file("7") + "1:a" + file("5") + "1:ai3ee", 12, 2,
         LoadError::none},
        {"a bad node first under a name", "d1:ai3e1:a" + file("5") + "e", 0, 0, LoadError::invalidFileTree},
        {"sums beyond 63 bits", "d1:a" + file("9223372036854775807") + "1:b" + file("1") + "e", 0, 0,
         LoadError::invalidLength},
    };
    for (const auto& c : cases) {
        // The tree is wrapped in a minimal info dictionary with meta version 2 and no name.
        const Dict dict("d9:file tree" + c.tree + "12:meta versioni2e12:piece lengthi16384ee");
        const BencodeValue info = dict.value();
        ASSERT_TRUE(info) << c.what;
        const auto content = checkInfoStructure(info);
        // ASSERT on the code stops the test before the content of a failed case is read.
        ASSERT_EQ(content ? LoadError::none : content.error().code, c.error) << c.what;
        if (!content) continue;
        EXPECT_EQ(content->totalLength, c.total) << c.what;
        EXPECT_EQ(content->count, c.count) << c.what;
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
    info = readTorrentFileInfo(dir.write("v1.torrent", "d4:infod6:lengthi1e4:name1:a12:piece lengthi16384e6:pieces20:" +
                                                           std::string(20, 'p') + "ee")
                                   .string());
    EXPECT_EQ(info->infoHash.size(), 40u);
    EXPECT_EQ(info->infoHashV2, "");
}

}  // namespace

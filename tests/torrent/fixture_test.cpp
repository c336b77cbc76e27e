// Real torrents made by mktorrent, transmission-create and libtorrent, and hand-made odd ones
// (tests/fixtures/README.md says how each was made). Their expected hashes come from libtorrent.
#include "torrent/load_reason.h"
#include "torrent/torrent_facts.h"
#include "torrent/torrent_file_info.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <list>
#include <sstream>
#include <utility>

namespace {

struct FixtureRow {
    std::string file, libtorrent, how, ours, nameHex, libtorrentV2;
};

std::vector<FixtureRow> fixtureRows() {
    std::ifstream in(testing_support::fixture("expected.tsv"));
    std::vector<FixtureRow> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        FixtureRow row;
        std::getline(fields, row.file, '\t');
        std::getline(fields, row.libtorrent, '\t');
        std::getline(fields, row.how, '\t');
        std::getline(fields, row.ours, '\t');
        std::getline(fields, row.nameHex, '\t');
        std::getline(fields, row.libtorrentV2, '\t');
        rows.push_back(row);
    }
    return rows;
}

std::string hexOf(const std::string& bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) (hex += kHex[b >> 4]) += kHex[b & 15];
    return hex;
}

TEST(Fixtures, InfoHashesAndNamesMatchTheReference) {
    const auto rows = fixtureRows();
    ASSERT_FALSE(rows.empty());
    for (const FixtureRow& row : rows) {
        SCOPED_TRACE(row.file + " (" + row.how + ")");
        const std::string path = testing_support::fixture(row.file).string();
        auto loaded = loadTorrentFileInfo(path);
        if (row.ours == "-") {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(readTorrentFileInfo(path)->infoHash, "");
            continue;
        }
        ASSERT_TRUE(loaded) << describeLoadStatus(loaded.error());
        const auto& info = *loaded;
        // The v2 hash of every torrent with a v2 swarm is libtorrent's; a v2-only torrent's link
        // carries it (64 digits), every other torrent's link the v1 hash.
        EXPECT_EQ(info->infoHashV2, row.libtorrentV2);
        EXPECT_EQ(row.ours.size() == 64 ? info->infoHashV2 : info->infoHash, row.ours);
        if (row.ours.size() == 64) {
            EXPECT_EQ(info->infoHash, "");
        }
        // Wherever libtorrent accepts the file, it must agree with us (two top-level "info" keys
        // included: the first counts); where it refuses the file, so do we ("ours" is "-").
        if (!row.libtorrent.empty()) {
            EXPECT_EQ(info->infoHash, row.libtorrent);
        }
        EXPECT_EQ(hexOf(info->name), row.nameHex);
    }
}

// Many files read together have their info hashes computed side by side: each result must be the
// one the file gives alone, in the same order, whatever lies between (failures, v2-only torrents,
// files big enough to be hashed before the rest are read).
TEST(Fixtures, ManyReadTogetherGiveWhatEachGivesAlone) {
    testing_support::TempDir dir;
    const std::string bigPieces((9u << 20) / 20 * 20, 'p');  // hashes of 16 KiB pieces
    std::list<FileLocation> locations;                       // stable addresses for the requests
    std::vector<std::string> expected;                       // the "ours" column: a v1 hash, a v2 hash or "-"
    const auto add = [&](const std::string& path, const std::string& ours) {
        locations.push_back(FileLocation{path});
        expected.push_back(ours);
    };
    for (int round = 0; round < 3; ++round) {
        for (const FixtureRow& row : fixtureRows()) add(testing_support::fixture(row.file).string(), row.ours);
        add((dir.path() / "missing.torrent").string(), "-");
        const std::string big = "d4:infod6:lengthi" + std::to_string(bigPieces.size() / 20 * 16384) +
                                "e4:name1:" + std::to_string(round) + "12:piece lengthi16384e6:pieces" +
                                std::to_string(bigPieces.size()) + ":" + bigPieces + "ee";
        const std::string bigPath = dir.write("big" + std::to_string(round) + ".torrent", big).string();
        add(bigPath, readTorrentFacts(bigPath)->infoHash);
    }
    std::vector<FactsRequest> requests;
    for (const FileLocation& location : locations) requests.push_back({location, FileKinds::regular});

    const auto many = readManyTorrentFacts(requests);
    ASSERT_EQ(many.size(), requests.size());
    auto location = locations.begin();
    for (std::size_t i = 0; i < many.size(); ++i, ++location) {
        SCOPED_TRACE(location->path);
        const auto alone = readTorrentFacts(location->path);
        ASSERT_EQ(bool(many[i]), bool(alone));
        if (!alone) {
            EXPECT_EQ(expected[i], "-");
            EXPECT_EQ(many[i].error().code, alone.error().code);
            continue;
        }
        EXPECT_EQ(expected[i].size() == 64 ? many[i]->infoHashV2 : many[i]->infoHash, expected[i]);
        EXPECT_EQ(many[i]->infoHash, alone->infoHash);
        EXPECT_EQ(many[i]->infoHashV2, alone->infoHashV2);
        EXPECT_EQ(many[i]->name, alone->name);
        EXPECT_EQ(many[i]->fileCount, alone->fileCount);
    }
}

// Results that keep many bytes (names, tracker addresses) end the reading early: the results
// cover the first files only, at least one, and each is what the file gives alone.
TEST(Fixtures, ManyReadTogetherStopOnceTheirResultsKeepTheLimit) {
    testing_support::TempDir dir;
    std::list<FileLocation> locations{FileLocation{(dir.path() / "missing.torrent").string()}};
    for (const char letter : std::string("abcd"))
        locations.push_back(FileLocation{
            dir.write(std::string(1, letter) + ".torrent", testing_support::torrentBytes(std::string(1000, letter)))
                .string()});
    std::vector<FactsRequest> requests;
    for (const FileLocation& location : locations) requests.push_back({location, FileKinds::regular});
    // The limit, and how many results come: a failure keeps nothing, each name 1000 bytes.
    const std::vector<std::pair<std::size_t, std::size_t>> cases{{SIZE_MAX, 5}, {4000, 5}, {3999, 5}, {2001, 4},
                                                                 {2000, 3},     {1, 2},    {0, 1}};
    for (const auto& [limit, count] : cases) {
        SCOPED_TRACE(limit);
        const auto many = readManyTorrentFacts(requests, TrackerUrls::leftOut, limit);
        ASSERT_EQ(many.size(), count);
        EXPECT_FALSE(many[0]);
        for (std::size_t i = 1; i < count; ++i) {
            ASSERT_TRUE(many[i]);
            EXPECT_EQ(many[i]->name, std::string(1000, "abcd"[i - 1]));
            EXPECT_EQ(many[i]->infoHash, readTorrentFacts(std::next(locations.begin(), i)->path)->infoHash);
        }
    }
}

}  // namespace

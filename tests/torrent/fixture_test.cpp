// Real torrents made by mktorrent, transmission-create and libtorrent, and hand-made odd ones
// (tests/fixtures/README.md says how each was made). Their expected hashes come from libtorrent.
#include "torrent/load_reason.h"
#include "torrent/torrent_file_info.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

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
        // Wherever libtorrent accepts the file, it must agree with us, except for two top-level
        // "info" keys: libtorrent hashes the first, we hash the last, which is the one we read.
        if (!row.libtorrent.empty() && row.file != "noncanon_dup_info.torrent") {
            EXPECT_EQ(info->infoHash, row.libtorrent);
        }
        EXPECT_EQ(hexOf(info->name), row.nameHex);
    }
}

}  // namespace

#include "convert/conversion.h"

#include "convert/fake_main_window.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using convert_testing::CallLog;
using convert_testing::FakeMainWindow;
using testing_support::kAbcdHash;
using testing_support::torrentBytes;
using testing_support::TempDir;
using Rows = std::vector<std::string>;

// Leaves a row from an earlier command in both tables, to see that the command clears them.
void leaveOldRows(FakeMainWindow& window) { appendConversionRows(window.tables, "/old.torrent", "old", "00"); }

TEST(SingleConversion, FirstCancelClearsTheTablesAndDoesNothingElse) {
    FakeMainWindow window;
    leaveOldRows(window);
    window.openDialog.answers = {std::nullopt};
    convertSingleTorrent(window.context);
    EXPECT_EQ(window.log, (CallLog{"clear sources", "clear links", "dialog"}));
    EXPECT_EQ(window.tables.sources.rowCount(), 0);
    EXPECT_EQ(window.tables.links.rowCount(), 0);
}

TEST(SingleConversion, ChosenTorrentGivesOneRowInEachTable) {
    TempDir dir;
    const std::string path = dir.write("a.torrent", torrentBytes("abcd")).string();
    FakeMainWindow window;
    leaveOldRows(window);
    window.openDialog.answers = {path};
    convertSingleTorrent(window.context);
    EXPECT_EQ(window.log, (CallLog{"clear sources", "clear links", "dialog"}));
    EXPECT_EQ(window.sourceRows(), Rows{path});
    EXPECT_EQ(window.linkRows(), Rows{path + " | abcd | magnet:?xt=urn:btih:" + kAbcdHash});
    EXPECT_EQ(window.tables.links.cell(0, 2).size(), 60u);
    EXPECT_EQ(window.tables.links.cell(1, 2), "");
    EXPECT_EQ(window.tables.sources.cell(1, 0), "");
}

TEST(SingleConversion, CancelAfterAChoiceConvertsTheEarlierFileAgain) {
    TempDir dir;
    const std::string first = dir.write("first.torrent", torrentBytes("abcd")).string();
    FakeMainWindow window;
    window.openDialog.answers = {first, std::nullopt};
    convertSingleTorrent(window.context);
    convertSingleTorrent(window.context);
    EXPECT_EQ(window.sourceRows(), Rows{first});
    EXPECT_EQ(window.linkRows(), Rows{first + " | abcd | magnet:?xt=urn:btih:" + kAbcdHash});
}

TEST(SingleConversion, FileThatIsNoTorrentStillGetsItsRows) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string bytes;
        std::string row;  // after the path
    };
    const Case cases[] = {
        {"plain text", "hello, world", " |  | magnet:?xt=urn:btih:"},
        {"empty file", "", " |  | magnet:?xt=urn:btih:"},
        {"a list at the top", "li1ee", " |  | magnet:?xt=urn:btih:"},
        // No info dictionary: the hash of an empty one, SHA-1("de").
        {"no info", "d8:announce3:urle", " |  | magnet:?xt=urn:btih:600ccd1b71569232d01d110bc63e906beab04d8c"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.write("bad.torrent", c.bytes).string();
        FakeMainWindow window;
        window.openDialog.answers = {path};
        convertSingleTorrent(window.context);
        EXPECT_EQ(window.sourceRows(), Rows{path}) << c.what;
        EXPECT_EQ(window.linkRows(), Rows{path + c.row}) << c.what;
    }
    FakeMainWindow window;
    window.openDialog.answers = {(dir.path() / "missing.torrent").string()};
    convertSingleTorrent(window.context);
    EXPECT_EQ(window.linkRows(), Rows{(dir.path() / "missing.torrent").string() + " |  | magnet:?xt=urn:btih:"});
}

TEST(SingleConversion, KeepsTheNameAsStored) {
    TempDir dir;
    const std::string path = dir.write("zh.torrent", torrentBytes("中文名")).string();
    FakeMainWindow window;
    window.openDialog.answers = {path};
    convertSingleTorrent(window.context);
    EXPECT_EQ(window.tables.links.cell(0, 1), "中文名");
    EXPECT_EQ(window.tables.links.cell(0, 2), "magnet:?xt=urn:btih:5a92243855915b0eb4577eae10fb1e1e8c747caa");
}

}  // namespace

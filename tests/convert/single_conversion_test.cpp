/*
 * Tests convertSingleTorrent, which clears the source table and then the link table before it
 * opens the file dialog. A chosen torrent gives one row in each table, while a bad or non-regular
 * file gives a message box with the path and its reason and leaves both tables empty. A cancel
 * after an earlier choice converts that earlier file again. Names are converted the same way as in
 * a folder batch, and a v2-only torrent gets a btmh link.
 */
#include "convert/conversion.h"

#include "convert/fake_main_window.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using convert_testing::CallLog;
using convert_testing::FakeMainWindow;
using testing_support::kAbcdHash;
using testing_support::TempDir;
using testing_support::torrentBytes;
using Rows = std::vector<std::string>;

// Leaves a row from an earlier command in both tables, to see that the command clears them.
void leaveOldRows(FakeMainWindow& window) { appendConversionRows(window.tables, "/old.torrent", "old", "00"); }

// With no earlier choice, a cancel has nothing to convert again; only the two clears and the
// dialog are logged.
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
    // 60 characters: the 20-character "magnet:?xt=urn:btih:" prefix plus the 40 hex digits of the
    // hash.
    EXPECT_EQ(window.tables.links.cell(0, 2).size(), 60u);
    // Reading a cell past the last row gives an empty string, so a second row would show up as
    // text here.
    EXPECT_EQ(window.tables.links.cell(1, 2), "");
    EXPECT_EQ(window.tables.sources.cell(1, 0), "");
}

// The second dialog is cancelled, but the dialog still holds the first file name, so the command
// converts that file again after clearing, and each table keeps one row.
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

TEST(SingleConversion, FileThatIsNoTorrentGetsNoRowsAndAMessageSaysWhy) {
    TempDir dir;
    struct Case {
        const char* what;
        std::optional<std::string> bytes;  // none: the file does not exist
        std::string reason;
    };
    // Each case gives bytes written as bad.torrent and the reason the message must name; they
    // cover bad format, empty, truncated, missing or non-dictionary info, a piece length of 0, an
    // empty file path, and a file that does not exist.
    const Case cases[] = {
        {"plain text", "hello, world", "不是BT种子格式"},
        {"empty file", "", "文件为空"},
        {"a list at the top", "li1ee", "不是BT种子格式"},
        {"truncated", "d4:infod6:lengthi1e", "文件不完整"},
        {"no info", "d8:announce3:urle", "缺少种子信息（info）"},
        {"info is a list", "d4:infoli1eee", "缺少种子信息（info）"},
        {"info clients refuse", "d4:infod6:lengthi1e12:piece lengthi0e6:pieces20:" + std::string(20, 'p') + "ee",
         "种子信息无效（piece length）"},
        {"a file's path empty",
         "d4:infod5:filesld6:lengthi1e4:pathleee12:piece lengthi16384e6:pieces20:" + std::string(20, 'p') + "ee",
         "种子信息无效（path）"},
        {"missing", std::nullopt, "文件不存在或无法读取"},
    };
    for (const Case& c : cases) {
        const std::string path =
            c.bytes ? dir.write("bad.torrent", *c.bytes).string() : (dir.path() / "missing.torrent").string();
        FakeMainWindow window;
        leaveOldRows(window);
        window.openDialog.answers = {path};
        convertSingleTorrent(window.context);
        // The message puts its heading, the path and the reason on separate lines joined by CR LF,
        // and no row is added.
        EXPECT_EQ(window.log,
                  (CallLog{"clear sources", "clear links", "dialog",
                           "message: 无法转换，这不是有效的BT种子文件：\r\n" + path + "\r\n" + c.reason + " | 信息："}))
            << c.what;
        EXPECT_EQ(window.tables.sources.rowCount(), 0) << c.what;
        EXPECT_EQ(window.tables.links.rowCount(), 0) << c.what;
    }
}

// A FIFO without a writer, or a device, is refused unopened with its reason: nothing hangs.
TEST(SingleConversion, FileThatIsNotRegularIsRefusedWithAMessage) {
    TempDir dir;
    const std::string fifo = (dir.path() / "fifo.torrent").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string device = (dir.path() / "device.torrent").string();
    std::filesystem::create_symlink("/dev/ptmx", device);
    // A FIFO with no writer would block a reader, device.torrent is a symlink to a device, and
    // /dev/zero is a device given directly; each is refused by file type before any read.
    for (const std::string& path : {fifo, device, std::string("/dev/zero")}) {
        FakeMainWindow window;
        window.openDialog.answers = {path};
        convertSingleTorrent(window.context);
        EXPECT_EQ(window.log.back(),
                  "message: 无法转换，这不是有效的BT种子文件：\r\n" + path + "\r\n不是普通文件 | 信息：");
        EXPECT_EQ(window.tables.links.rowCount(), 0) << path;
    }
}

TEST(SingleConversion, ConvertsTheNameLikeTheBatch) {
    TempDir dir;
    struct Case {
        std::string stored, shown, hash;
    };
    const Case cases[] = {
        {"中文名", "\xD6\xD0\xCE\xC4\xC3\xFB", "5a92243855915b0eb4577eae10fb1e1e8c747caa"},
        {"\xB2\xE2\xCA\xD4", "\xB2\xE2\xCA\xD4", "e4e0a794d9646571d63e9125162b482e90b377b2"},  // GBK: kept
    };
    for (const Case& c : cases) {
        // Each case overwrites zh.torrent, so the folder batch below finds that one file only.
        const std::string path = dir.write("zh.torrent", torrentBytes(c.stored)).string();
        FakeMainWindow window;
        window.openDialog.answers = {path};
        convertSingleTorrent(window.context);
        EXPECT_EQ(window.linkRows(), Rows{path + " | " + c.shown + " | magnet:?xt=urn:btih:" + c.hash});
        // The same file in a batch shows the same row.
        FakeMainWindow batch;
        batch.folderBrowser.answers = {dir.path().string()};
        convertTorrentFolder(batch.context);
        // The batch's row, with its path, name and link, equals the single command's row.
        EXPECT_EQ(batch.linkRows(), window.linkRows());
    }
}

TEST(SingleConversion, V2OnlyTorrentGetsTheBtmhLink) {
    TempDir dir;
    // A v2-only info dictionary with a file tree, meta version 2 and no v1 pieces, so only a
    // SHA-256 hash exists and the link uses btmh.
    const std::string info = "d9:file treed1:ad0:d6:lengthi5e11:pieces root32:" + std::string(32, 'r') +
                             "eee12:meta versioni2e4:name1:x12:piece lengthi16384ee";
    const std::string path = dir.write("v2.torrent", "d4:info" + info + "e").string();
    FakeMainWindow window;
    window.openDialog.answers = {path};
    convertSingleTorrent(window.context);
    // SHA-256 of the info bytes, by Python's hashlib.
    EXPECT_EQ(
        window.linkRows(),
        Rows{path + " | x | magnet:?xt=urn:btmh:122020281b137b5e929962bb15ea990ce5ba5cef1c74e65bd03551c4ffdf8f3f0c12"});
}

}  // namespace

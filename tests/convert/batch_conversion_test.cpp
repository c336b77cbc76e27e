/*
 * Exercises the folder batch command convertTorrentFolder and the named-items command
 * convertNamedItems against a FakeMainWindow, whose ports all append to one ordered call log, so
 * each test can compare a whole run at once along with the table rows and the saved
 * searchRootPath. Trees are built in temporary folders, and the helpers below give the expected
 * label and message entries. The event pump's onPump hook runs inside a numbered round, which lets
 * a test close the window, start a single conversion or delete a folder while the walk is waiting.
 * A folder run logs the table clears, the notice, the browser prompt, then a pump before each
 * folder search and each file conversion, and ends with the completion calls.
 */
#include "convert/conversion.h"

#include "convert/fake_main_window.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using convert_testing::CallLog;
using convert_testing::FakeMainWindow;
using testing_support::kAbcdHash;
using testing_support::TempDir;
using testing_support::torrentBytes;
using Rows = std::vector<std::string>;

// Message entries carry the text and the caption joined by " | ", so the part after the bar is the
// caption; the folder command shows this notice before it asks for a folder.
const std::string kNotice = "message: 如果种子较多，或文件夹文件较多，搜索时间可能会减慢。请耐心等待一小会！ | 信息：";
const std::string kBrowse = "browse: 请选择BT文件搜在的磁盘或文件夹。软件会自动搜索并转换所有BT文件！";
// The link column expected for every torrentBytes("abcd") file: only the btih hash, with no name
// or trackers.
const std::string kAbcdLink = std::string("magnet:?xt=urn:btih:") + kAbcdHash;

// The label2 entry logged as the walk enters a folder; the folder is passed with its trailing
// slash, which is why callers use tree.path() or add "/".
std::string searching(const std::string& folder) { return "label2: 正在搜索目录： " + folder; }
std::string converting(const std::string& file) { return "label3: 正在转换BT： " + file; }
// The three closing calls of a folder run with nothing skipped; chosen is the folder exactly as
// the browser returned it, so a trailing slash appears here only if the user's answer had one.
CallLog completion(const std::string& chosen) {
    return {"label2: " + chosen + "  路径下的所有目录搜索完毕 ", "label3: " + chosen + "  路径下的所有BT文件转换完毕 ",
            "message: " + chosen + "\r\n  路径下的所有BT文件转换完毕  | 转换结束"};
}
// Takes the left log by value and appends to it, so an expected sequence can be written as a
// literal plus completion(...).
CallLog operator+(CallLog a, const CallLog& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Counts exact matches only, so an entry with extra text after it does not count.
long countOf(const CallLog& log, const std::string& call) { return std::count(log.begin(), log.end(), call); }
long messageCount(const CallLog& log) {
    // rfind with position 0 can only match at the start, so this is a prefix test: both notices
    // and completion boxes count.
    return std::count_if(log.begin(), log.end(),
                         [](const std::string& call) { return call.rfind("message:", 0) == 0; });
}

// a.torrent and b.torrent at the top, c.torrent one level down, and a dot-folder that is left out.
struct SmallTree {
    // b.torrent is written before A.torrent, yet the walk lists A first, so the order comes from
    // the walk's sorting and not from creation order; d.torrent sits in a dot-folder and notes.txt
    // lacks the .torrent ending, so neither gets a row.
    SmallTree() {
        for (const char* file : {"b.torrent", "A.torrent", "sub/c.torrent", ".cache/d.torrent"})
            dir.write(file, torrentBytes("abcd"));
        dir.write("notes.txt", "not a torrent");
    }
    // root ends in "/", so path() with no argument is the top folder in the form that searching()
    // expects, and path("sub/") is the subfolder in that same form.
    std::string path(const std::string& relative = "") const { return root + relative; }

    TempDir dir;
    // Members initialize in declaration order, so dir must stay declared above root for dir.path()
    // to exist when root is built.
    const std::string root = dir.path().string() + "/";
};

// The same tree is run twice, once chosen without and once with the trailing slash; the walk's own
// labels are the same both times, and only the completion text and searchRootPath echo the choice.
TEST(BatchConversion, WalksTheChosenFolderAndReportsTheEndOnce) {
    SmallTree tree;
    // The completion report shows the folder as chosen, with or without its trailing slash.
    for (const std::string& chosen : {tree.dir.path().string(), tree.root}) {
        FakeMainWindow window;
        // An earlier row in both tables shows that the run starts with "clear links" and "clear
        // sources".
        appendConversionRows(window.tables, "/old.torrent", "old", "00");
        window.folderBrowser.answers = {chosen};
        convertTorrentFolder(window.context);
        // Five pumps for two folders and three files: the top folder's files are converted before
        // sub/ is searched, and the dot-folder is never searched.
        EXPECT_EQ(window.log,
                  (CallLog{"clear links", "clear sources", kNotice, kBrowse, "pump", searching(tree.path()), "pump",
                           converting(tree.path("A.torrent")), "pump", converting(tree.path("b.torrent")), "pump",
                           searching(tree.path("sub/")), "pump", converting(tree.path("sub/c.torrent"))} +
                   completion(chosen)));
        EXPECT_EQ(window.sourceRows(),
                  (Rows{tree.path("A.torrent"), tree.path("b.torrent"), tree.path("sub/c.torrent")}));
        EXPECT_EQ(window.linkRows(), (Rows{tree.path("A.torrent") + " | abcd | " + kAbcdLink,
                                           tree.path("b.torrent") + " | abcd | " + kAbcdLink,
                                           tree.path("sub/c.torrent") + " | abcd | " + kAbcdLink}));
        // The saved search root is the browser's answer verbatim, slash or not.
        EXPECT_EQ(window.searchRootPath, chosen);
    }
}

// The tables are cleared before the notice and the browser, so even a cancel loses the old row,
// while searchRootPath keeps its earlier value.
TEST(BatchConversion, CancelledBrowserLeavesTablesEmptyAndTheRestAsItWas) {
    FakeMainWindow window;
    appendConversionRows(window.tables, "/old.torrent", "old", "00");
    window.searchRootPath = "/previous";
    window.folderBrowser.answers = {""};
    convertTorrentFolder(window.context);
    // An empty answer ends the command right after the browse prompt: no pump, label or completion
    // box.
    EXPECT_EQ(window.log, (CallLog{"clear links", "clear sources", kNotice, kBrowse}));
    EXPECT_EQ(window.tables.sources.rowCount(), 0);
    EXPECT_EQ(window.tables.links.rowCount(), 0);
    EXPECT_EQ(window.searchRootPath, "/previous");
}

// A folder with no files still gets its one pump, its search label and the full completion report.
TEST(BatchConversion, EmptyFolderOnlyGetsSearchedAndReported) {
    TempDir dir;
    FakeMainWindow window;
    window.folderBrowser.answers = {dir.path().string()};
    convertTorrentFolder(window.context);
    // The search label carries the slash-ended path, while completion gets the folder as chosen,
    // without the slash.
    EXPECT_EQ(window.log,
              (CallLog{"clear links", "clear sources", kNotice, kBrowse, "pump", searching(dir.path().string() + "/")} +
               completion(dir.path().string())));
    EXPECT_EQ(window.tables.links.rowCount(), 0);
}

// The name column shows each torrent's name after conversion, while the info hash in the link is
// taken over the name bytes as stored, so each case has its own hash.
TEST(BatchConversion, NamesAreConvertedToGb18030OrKeptAsStored) {
    TempDir dir;
    struct Case {
        const char* file;
        std::string bytes;
        std::string row;  // after the path
    };
    const std::string prefix = "magnet:?xt=urn:btih:";
    // Each case pairs the name bytes stored in the torrent with the bytes expected in the name
    // column; the last case checks that an empty name gives an empty column between the
    // separators.
    const Case cases[] = {
        {"1.torrent", torrentBytes("中文名"),
         " | \xD6\xD0\xCE\xC4\xC3\xFB | " + prefix + "5a92243855915b0eb4577eae10fb1e1e8c747caa"},
        {"2.torrent", torrentBytes("\xB2\xE2\xCA\xD4"),
         " | \xB2\xE2\xCA\xD4 | " + prefix + "e4e0a794d9646571d63e9125162b482e90b377b2"},
        {"3.torrent", torrentBytes("\xF0\x9F\x98\x80"),
         " | \x94\x39\xFC\x36 | " + prefix + "9a6799468a929661ca1bc7aef4e7cf2d40914933"},
        {"4.torrent", torrentBytes("한국"),
         " | \x83\x36\x84\x33\x82\x37\xF4\x30 | " + prefix + "36f8455d27958f78daaa02a62fdc529cfd8fd8d9"},
        {"5.torrent", torrentBytes(""), " |  | " + prefix + "598384c3f11486efbeb1dc3fd3abe7c31152a183"},
    };
    Rows expected;
    for (const Case& c : cases) {
        // dir.write returns the written path, so each expected row starts with the file's full
        // path; files 1 to 5 are written in the same order the walk sorts them.
        expected.push_back(dir.write(c.file, c.bytes).string() + c.row);
    }
    FakeMainWindow window;
    window.folderBrowser.answers = {dir.path().string()};
    convertTorrentFolder(window.context);
    EXPECT_EQ(window.linkRows(), expected);
}

// Files 1 to 4 fail for three different reasons; the completion box groups them by reason, and no
// separate box appears for any one file.
TEST(BatchConversion, FilesThatAreNoTorrentsGetNoRowsAndTheCompletionBoxNamesThem) {
    TempDir dir;
    // Sorted by name: good, then the four bad ones, then good again.
    const std::string good = dir.write("0.torrent", torrentBytes("abcd")).string();
    // One file has plain text, one is empty, one holds a list, and one is a dictionary without
    // info, so 1 and 3 share a reason.
    const Rows bad = {dir.write("1.torrent", "this is no torrent").string(), dir.write("2.torrent", "").string(),
                      dir.write("3.torrent", "li1ee").string(), dir.write("4.torrent", "d8:announce3:urle").string()};
    const std::string last = dir.write("5.torrent", torrentBytes("abcd")).string();
    FakeMainWindow window;
    window.folderBrowser.answers = {dir.path().string()};
    convertTorrentFolder(window.context);
    EXPECT_EQ(window.sourceRows(), (Rows{good, last}));
    EXPECT_EQ(window.linkRows(), (Rows{good + " | abcd | " + kAbcdLink, last + " | abcd | " + kAbcdLink}));
    // Each under its reason, the reasons in the order they came up.
    EXPECT_EQ(window.log.back(),
              "message: " + dir.path().string() +
                  "\r\n  路径下的所有BT文件转换完毕 \r\n其中 4 个文件已跳过：\r\n不是BT种子格式（2 个）：\r\n" +
                  bad[0] + "\r\n" + bad[2] + "\r\n文件为空（1 个）：\r\n" + bad[1] +
                  "\r\n缺少种子信息（info）（1 个）：\r\n" + bad[3] + " | 转换结束");
    // Two boxes: the notice before the browser and the completion box; each bad file is reported
    // only inside the completion box.
    EXPECT_EQ(messageCount(window.log), 2);
}

// With 20 bad files all are listed; with 21 or 45 only the first 20 are listed and a line with
// "……" follows, while the counts still give the full number.
TEST(BatchConversion, TheCompletionBoxNamesTwentySkippedFilesAtMost) {
    for (const int count : {20, 21, 45}) {
        TempDir dir;
        std::string names;
        for (int i = 0; i < count; ++i) {
            // Names below 10 get a leading zero so the walk's name order matches i (00 to 44), and
            // the first 20 written are the first 20 listed.
            const std::string path = dir.write((i < 10 ? "0" : "") + std::to_string(i) + ".torrent", "junk").string();
            // Only the first twenty paths go into the expected list, which mirrors the cap.
            if (i < 20) names += "\r\n" + path;
        }
        FakeMainWindow window;
        window.folderBrowser.answers = {dir.path().string()};
        convertTorrentFolder(window.context);
        EXPECT_EQ(window.tables.links.rowCount(), 0);
        const std::string n = std::to_string(count);
        // Here every file fails for the same reason, so that one group's count equals the total
        // skipped.
        EXPECT_EQ(window.log.back(), "message: " + dir.path().string() + "\r\n  路径下的所有BT文件转换完毕 \r\n其中 " +
                                         n + " 个文件已跳过：\r\n不是BT种子格式（" + n + " 个）：" + names +
                                         (count > 20 ? "\r\n……" : "") + " | 转换结束")
            << count;
    }
}

TEST(BatchConversion, ClosingTheWindowStopsTheWalkWithoutAReport) {
    SmallTree tree;
    // Event rounds: 1 top folder, 2 before A, 3 before b, 4 sub/, 5 before c.
    const Rows converted = {tree.path("A.torrent"), tree.path("b.torrent")};
    // Each pair is the round in which the window closes and the number of files converted by then:
    // closing before A or before b keeps 0 or 1 rows, and closing at sub/ or before c keeps A and
    // b.
    for (const auto& [round, rows] : std::vector<std::pair<int, std::size_t>>{{1, 0}, {2, 0}, {3, 1}, {4, 2}, {5, 2}}) {
        FakeMainWindow window;
        window.folderBrowser.answers = {tree.dir.path().string()};
        // stop turns true only during the chosen round, and the walk checks it after that pump, so
        // the log ends on that pump with no label that follows it.
        window.events.onPump = [&](int now) { window.events.stop = now == round; };
        convertTorrentFolder(window.context);
        EXPECT_EQ(window.events.rounds, round);
        // The log ends with the pump in which the window closed, so no completion report follows.
        EXPECT_EQ(window.log.back(), "pump") << round;
        EXPECT_EQ(countOf(window.log, kNotice), 1) << round;
        EXPECT_EQ(messageCount(window.log), 1) << round;
        // Only the notice is counted as a message, which shows that a closed window gets no
        // completion box.
        EXPECT_EQ(window.sourceRows(), Rows(converted.begin(), converted.begin() + rows)) << round;
        // The search root is saved before the walk starts, so it is set even when the window
        // closes in round 1.
        EXPECT_EQ(window.searchRootPath, tree.dir.path().string());
    }
}

// A single conversion started between rounds clears both tables, so A's row is lost, and the walk
// then keeps appending b and c below the single file's row.
TEST(BatchConversion, SingleConversionClickedMidWalkClearsAndTheWalkAppendsAfterIt) {
    SmallTree tree;
    TempDir other;
    const std::string single = other.write("x.torrent", torrentBytes("abcd")).string();
    FakeMainWindow window;
    window.folderBrowser.answers = {tree.dir.path().string()};
    window.openDialog.answers = {single};
    window.events.onPump = [&](int round) {
        if (round == 3) convertSingleTorrent(window.context);  // clicked while the walk waits before b
    };
    convertTorrentFolder(window.context);
    // The single file x.torrent comes first because its command cleared the tables after A had
    // been converted.
    EXPECT_EQ(window.sourceRows(), (Rows{single, tree.path("b.torrent"), tree.path("sub/c.torrent")}));
    EXPECT_EQ(window.log.back(), completion(tree.dir.path().string()).back());
    // The single conversion of a good file shows no box, so the two messages are the notice and
    // the batch completion.
    EXPECT_EQ(messageCount(window.log), 2);
}

// Folder b is deleted after it has been listed but before it is searched, and folder c holds a
// link back to the top folder and one to a; neither case adds rows, repeats or a message.
TEST(BatchConversion, PassesOverVanishedFoldersAndLinkLoopsWithoutAWord) {
    TempDir dir;
    for (const char* file : {"a/x.torrent", "b/y.torrent", "c/z.torrent"}) dir.write(file, torrentBytes("abcd"));
    // A link from c back to the top folder; were it followed into, the walk would come back to c
    // and its link again.
    fs::create_directory_symlink(dir.path(), dir.path() / "c" / "loop");
    // A relative link from c to folder a; no second row for a/x.torrent is expected through it.
    fs::create_directory_symlink("../a", dir.path() / "c" / "back");
    const std::string root = dir.path().string() + "/";
    FakeMainWindow window;
    window.folderBrowser.answers = {dir.path().string()};
    window.events.onPump = [&](int round) {
        if (round == 3) fs::remove_all(dir.path() / "b");  // while a/x.torrent is next
    };
    convertTorrentFolder(window.context);
    // Only the two real files remain: nothing from the vanished b and nothing reached through
    // either link.
    EXPECT_EQ(window.sourceRows(), (Rows{root + "a/x.torrent", root + "c/z.torrent"}));
    // b is still announced once on label2 before its listing fails, and it gets no second attempt.
    EXPECT_EQ(countOf(window.log, searching(root + "b/")), 1);
    EXPECT_EQ(window.log.back(), completion(dir.path().string()).back());
    // A missing folder or a link loop brings no extra box: only the notice and the completion
    // remain.
    EXPECT_EQ(messageCount(window.log), 2);
}

// A FIFO whose writer never writes and a link to /dev/ptmx match the pattern but are not regular
// files: they are passed over unopened and counted as skipped, so the batch ends with the good
// torrent converted.
TEST(BatchConversion, PassesOverFilesThatAreNotRegularWithoutOpeningThem) {
    TempDir dir;
    dir.write("b.torrent", torrentBytes("abcd"));
    const fs::path fifo = dir.path() / "a.torrent";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening the FIFO for both reading and writing returns at once and keeps a writer attached
    // without any data, so a read of this file would wait indefinitely.
    const int silentWriter = ::open(fifo.c_str(), O_RDWR);  // a writer that never writes
    // A symlink to a device: the file-type check has to look at the link's target for it to count
    // as not regular.
    fs::create_symlink("/dev/ptmx", dir.path() / "c.torrent");
    FakeMainWindow window;
    window.folderBrowser.answers = {dir.path().string()};
    convertTorrentFolder(window.context);
    ::close(silentWriter);
    const std::string root = dir.path().string() + "/";
    EXPECT_EQ(window.sourceRows(), (Rows{root + "b.torrent"}));
    // The FIFO is passed over before its label3 announcement, so no "converting" entry exists for
    // it.
    EXPECT_EQ(countOf(window.log, converting(root + "a.torrent")), 0);
    // Both non-regular files are listed under one reason, in name order, and b.torrent is still
    // converted.
    EXPECT_EQ(window.log.back(),
              "message: " + dir.path().string() +
                  "\r\n  路径下的所有BT文件转换完毕 \r\n其中 2 个文件已跳过：\r\n不是普通文件（2 个）：\r\n" + root +
                  "a.torrent\r\n" + root + "c.torrent | 转换结束");
}

}  // namespace

// Dropped items (or the desktop program's command-line paths): one batch in the order given.
TEST(DroppedItems, FilesAndFoldersConvertAsOneBatchInTheOrderGiven) {
    // The items are a file that lacks the .torrent ending, the tree folder and the tree's
    // notes.txt, in that order.
    SmallTree tree;
    TempDir other;
    // A file named directly is read as a torrent whatever its ending, unlike files met while
    // walking a folder.
    const std::string odd = other.write("named.dat", torrentBytes("abcd")).string();
    FakeMainWindow window;
    appendConversionRows(window.tables, "/old.torrent", "old", "00");
    window.searchRootPath = "/previous";
    // No notice and no browser; a pump comes before each named item and before each folder search
    // and file conversion inside the folder.
    convertNamedItems(window.context, {odd, tree.dir.path().string(), tree.path("notes.txt")}, ItemsFrom::drop);
    // At the end the labels say what was done, not which folder and file came last.
    EXPECT_EQ(
        window.log,
        (CallLog{"clear links", "clear sources", "pump", converting(odd), "pump", searching(tree.path()), "pump",
                 converting(tree.path("A.torrent")), "pump", converting(tree.path("b.torrent")), "pump",
                 searching(tree.path("sub/")), "pump", converting(tree.path("sub/c.torrent")), "pump",
                 converting(tree.path("notes.txt")), "label2: 拖放的 3 个项目已转换完毕", "label3: 其中 1 个文件已跳过",
                 "message: 拖放的 3 个项目已转换完毕\r\n其中 1 个文件已跳过：\r\n不是BT种子格式（1 个）：\r\n" +
                     tree.path("notes.txt") + " | 转换结束"}));
    // What is not a torrent gets no row.
    EXPECT_EQ(window.sourceRows(),
              (Rows{odd, tree.path("A.torrent"), tree.path("b.torrent"), tree.path("sub/c.torrent")}));
    EXPECT_EQ(window.linkRows().front(), odd + " | abcd | " + kAbcdLink);
    // A batch of several items does not set the search root; only a single folder does, as the
    // next test shows.
    EXPECT_EQ(window.searchRootPath, "/previous");
}

// A single dropped folder runs the same walk and report as choosing it in the browser, including
// the folder-based completion wording and the saved search root.
TEST(DroppedItems, OneFolderEndsExactlyAsTheBatchCommand) {
    SmallTree tree;
    FakeMainWindow dropped;
    convertNamedItems(dropped.context, {tree.dir.path().string()}, ItemsFrom::drop);
    FakeMainWindow chosen;
    chosen.folderBrowser.answers = {tree.dir.path().string()};
    convertTorrentFolder(chosen.context);
    // The same calls, less the notice and the browser.
    CallLog expected = chosen.log;
    // std::erase removes every matching entry, so both the notice and the prompt leave the
    // expected log.
    std::erase(expected, kNotice);
    std::erase(expected, kBrowse);
    EXPECT_EQ(dropped.log, expected);
    // Both runs convert the same three files into identical rows.
    EXPECT_EQ(dropped.linkRows(), chosen.linkRows());
    EXPECT_EQ(dropped.searchRootPath, tree.dir.path().string());
}

// One file with nothing skipped gets an empty label3 and a box without any skip section; an empty
// item list does nothing at all.
TEST(DroppedItems, OneFileAndNothingAtAll) {
    SmallTree tree;
    FakeMainWindow window;
    convertNamedItems(window.context, {tree.path("A.torrent")}, ItemsFrom::drop);
    // label3 is set to an empty string, not left untouched, when no file was skipped.
    EXPECT_EQ(window.log, (CallLog{"clear links", "clear sources", "pump", converting(tree.path("A.torrent")),
                                   "label2: 拖放的 1 个项目已转换完毕",
                                   "label3: ", "message: 拖放的 1 个项目已转换完毕 | 转换结束"}));
    // The old row shows that an empty list does not even clear the tables.
    FakeMainWindow untouched;
    appendConversionRows(untouched.tables, "/old.torrent", "old", "00");
    convertNamedItems(untouched.context, {}, ItemsFrom::commandLine);
    // No clears, pumps, labels or message are logged for zero items.
    EXPECT_TRUE(untouched.log.empty());
    EXPECT_EQ(untouched.tables.links.rowCount(), 1);
}

// Closing during round 2, before b.torrent, keeps A's conversion and ends with no labels or box.
TEST(DroppedItems, ClosingTheWindowStopsWithoutAReport) {
    SmallTree tree;
    FakeMainWindow window;
    // Round 1 precedes A and round 2 precedes b, so stopping at 2 leaves exactly A converted.
    window.events.onPump = [&window](int round) { window.events.stop = round == 2; };
    convertNamedItems(window.context, {tree.path("A.torrent"), tree.path("b.torrent"), tree.dir.path().string()},
                      ItemsFrom::drop);
    // The log ends on the second pump, with no end labels, as in the folder case.
    EXPECT_EQ(window.log,
              (CallLog{"clear links", "clear sources", "pump", converting(tree.path("A.torrent")), "pump"}));
    EXPECT_EQ(messageCount(window.log), 0);
}

// The same batch from a drop and from the command line: only the words of the end differ, and a
// missing file is named as one, not as a file that is no torrent.
TEST(DroppedItems, TheEndSaysWhereTheItemsCameFrom) {
    // The items are A, the folder (which holds A again) and a path that was never written, so the
    // folder's contents follow the first A.
    SmallTree tree;
    const std::string missing = tree.path("missing.torrent");
    const std::vector<std::string> items = {tree.path("A.torrent"), tree.dir.path().string(), missing};
    // A drop and the command line get different wording in the end labels and the box; the skip
    // section is the same for both.
    for (const auto& [from, done] : std::vector<std::pair<ItemsFrom, std::string>>{
             {ItemsFrom::drop, "拖放的 3 个项目已转换完毕"}, {ItemsFrom::commandLine, "已转换 3 个项目"}}) {
        FakeMainWindow window;
        convertNamedItems(window.context, items, from);
        // The last three entries are the two end labels and the box; the log always has more than
        // three entries here.
        const CallLog end(window.log.end() - 3, window.log.end());
        EXPECT_EQ(end, (CallLog{"label2: " + done, "label3: 其中 1 个文件已跳过",
                                "message: " + done + "\r\n其中 1 个文件已跳过：\r\n文件不存在或无法读取（1 个）：\r\n" +
                                    missing + " | 转换结束"}));
        // A appears twice, once named and once found in the folder: repeated files are not merged.
        EXPECT_EQ(window.sourceRows(), (Rows{tree.path("A.torrent"), tree.path("A.torrent"), tree.path("b.torrent"),
                                             tree.path("sub/c.torrent")}));
    }
}

// Twenty paths at most in all: the groups keep them in the order met, a cut group ends in "……",
// and a reason met only after the twentieth path still shows with its count.
TEST(DroppedItems, TheTwentyPathsShownAreSharedByTheReasons) {
    // Fifteen paths that never exist, seven non-torrent files and one empty file: 23 items, all
    // skipped.
    TempDir dir;
    std::vector<std::string> items;
    std::string missing, junk;
    // The gone paths are never created, so each is skipped as missing or unreadable.
    for (int i = 0; i < 15; ++i) {
        items.push_back(dir.path().string() + "/gone" + std::to_string(i));
        missing += "\r\n" + items.back();
    }
    // The junk files have no extension but are named directly, so they are read and rejected as
    // not a torrent.
    for (int i = 0; i < 7; ++i) {
        items.push_back(dir.write("junk" + std::to_string(i), "junk").string());
        // 15 missing paths plus the first 5 junk files fill the 20 slots, so the junk group is cut
        // and ends in "……".
        if (i < 5) junk += "\r\n" + items.back();
    }
    // The empty file is met after the cap, so its group shows its count of 1 and only "……".
    items.push_back(dir.write("empty", "").string());
    FakeMainWindow window;
    convertNamedItems(window.context, items, ItemsFrom::commandLine);
    // The box starts with the command-line wording; the groups keep the order the reasons were
    // first met, and each count covers all of its files, shown or not.
    EXPECT_EQ(window.log.back(),
              "message: 已转换 23 个项目\r\n其中 23 个文件已跳过：\r\n文件不存在或无法读取（15 个）：" + missing +
                  "\r\n不是BT种子格式（7 个）：" + junk + "\r\n……\r\n文件为空（1 个）：\r\n…… | 转换结束");
}

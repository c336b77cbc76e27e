/*
 * Exercises the link-table commands through a LinkCommandContext built from fixture fakes: copying
 * the current, full, all or selected links, exporting all links to a file, and the password box
 * handlers. The context reads the selected row from `selected` and asks for a full link through a
 * lambda that records the row and looks it up in `fullLinks`. It treats a file as a torrent when
 * the file holds kTorrentText. Export tests queue a path with chooseFile, run the export, then
 * read the file and folder back to check content, messages, mode, ownership and that no extra
 * entries remain.
 */
#include "linkfile/link_commands.h"

#include "linkfile/hex.h"
#include "linkfile/link_table.h"
#include "linkfile/rc4.h"
#include "support/fake_ports.h"
#include "support/folder_listing.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <map>
#include <optional>

namespace {

using namespace linkfile_testing;
using namespace fakes;
using testing_support::folderEntries;
using testing_support::readFile;
using testing_support::TempDir;
namespace fs = std::filesystem;

// The confirmation that copy commands show, followed by what was copied or by a count.
const std::string kCopied = "链接复制成功！右键点击粘贴到需要的位置\r\n";
const std::string kInfo = "信息：";
// "加密密码" as the password box gives it (UTF-8) and as the cipher key (GB18030).
const std::string kPassword = "加密密码";
const std::string kPasswordKey = "\xbc\xd3\xc3\xdc\xc3\xdc\xc2\xeb";
// What the context's torrent reader takes for a torrent.
const std::string kTorrentText = "a torrent";

class LinkCommandsTest : public testing::Test {
protected:
    // Replaces the whole table. Later commands in the same test see only the new rows.
    void useRows(const LinkRows& rows) { table = makeLinkTable(rows); }
    // Queues the path as the save dialog's next answer and returns it, so the test can read the
    // file back.
    std::string chooseFile(const std::string& name) {
        const std::string path = (dir.path() / name).string();
        saveDialog.answers.push_back(path);
        return path;
    }
    // saved and notSaved build the exact message an export shows on success or failure for a path.
    Message saved(const std::string& path) const { return {"磁力链接成功保存到文件\r\n" + path, kInfo}; }
    Message notSaved(const std::string& path) const { return {"保存失败！\r\n" + path, kInfo}; }

    TempDir dir;
    ResultTable table{3};
    // Row 0 is selected unless a test changes it; -1 means no selection.
    int selected = 0;
    FakeClipboard clipboard;
    FakeMessages messages;
    FakeFileDialog saveDialog;
    FakeCheckBox namesBox;
    FakeCheckBox encryptBox;
    FakeEditBox passwordBox;
    // The full link of a row: scripted per row, none when the row's torrent is "gone".
    std::map<int, std::string> fullLinks;
    std::vector<int> fullLinkRows;  // the rows asked for
    LinkCommandContext context{table, [this] { return selected; }, clipboard, messages, saveDialog, namesBox,
                               encryptBox, passwordBox,
                               [this](int row) -> std::optional<std::string> {
                                   fullLinkRows.push_back(row);
                                   const auto found = fullLinks.find(row);
                                   if (found == fullLinks.end()) return std::nullopt;
                                   return found->second;
                               },
                               // A "torrent" here is a file holding kTorrentText.
                               [](const FileLocation& at) {
                                   // Reads at most 100 bytes and only from regular files. Anything
                                   // else is not a torrent.
                                   const auto bytes = readFileBytes(at, 100, FileKinds::regular);
                                   return bytes && bytes->view() == kTorrentText;
                               }};
};

TEST_F(LinkCommandsTest, CopyCurrentLinkCopiesTheSelectedRowsLinkAndConfirms) {
    useRows({{kNameGb, kLinkA}, {kOtherNameGb, kLinkB}, {"", kLinkC}});
    selected = 1;
    copyCurrentLink(context);
    EXPECT_EQ(clipboard.text, kLinkB);
    EXPECT_EQ(messages.shown, (std::vector<Message>{{kCopied + kLinkB, kInfo}}));
}

// An empty link is still copied, and the message is the bare prefix.
TEST_F(LinkCommandsTest, CopyCurrentLinkOfAnEmptyLinkCopiesTheEmptyText) {
    useRows({{kNameGb, ""}});
    copyCurrentLink(context);
    EXPECT_EQ(clipboard.text, "");
    EXPECT_EQ(messages.shown, (std::vector<Message>{{kCopied, kInfo}}));
}

TEST_F(LinkCommandsTest, CopyCurrentFullLinkCopiesTheSelectedRowsFullLinkAndConfirms) {
    useRows({{kNameGb, kLinkA}, {kOtherNameGb, kLinkB}});
    const std::string full = kLinkB + "&dn=x&xl=1&tr=http%3A%2F%2Ft";
    fullLinks[1] = full;
    selected = 1;
    copyCurrentFullLink(context);
    EXPECT_EQ(fullLinkRows, std::vector<int>{1});
    EXPECT_EQ(clipboard.text, full);
    EXPECT_EQ(messages.shown, (std::vector<Message>{{kCopied + full, kInfo}}));
}

// Without a scripted full link for the row, the clipboard is never called and the message names
// the row's torrent path.
TEST_F(LinkCommandsTest, CopyCurrentFullLinkSaysSoWhenTheTorrentIsGoneOrChanged) {
    useRows({{kNameGb, kLinkA}});
    copyCurrentFullLink(context);
    EXPECT_EQ(clipboard.calls, 0);
    EXPECT_EQ(messages.shown,
              (std::vector<Message>{{"无法生成完整链接，种子文件已不存在或已改变：\r\n/torrents/0.torrent", kInfo}}));

    // Without a selected row, nothing at all; a clipboard failure ends silently.
    messages.shown.clear();
    // With no selected row, no full link is asked for. Only the second call below adds a row, so
    // the recorded rows are 0 from the first call and 0 again.
    selected = -1;
    copyCurrentFullLink(context);
    fullLinks[0] = kLinkA;
    selected = 0;
    clipboard.works = false;
    copyCurrentFullLink(context);
    EXPECT_EQ(fullLinkRows, (std::vector<int>{0, 0}));
    EXPECT_EQ(clipboard.calls, 1);
    EXPECT_TRUE(messages.shown.empty());
}

// Copying all links needs a selected row but copies every row. The count follows the CRLF-joined
// text, with two spaces before the last character.
TEST_F(LinkCommandsTest, CopyAllLinksCopiesEveryLinkWithCrLfAndCountsThem) {
    useRows({{kNameGb, kLinkA}, {kOtherNameGb, kLinkB}, {"", kLinkC}});
    selected = 2;
    copyAllLinks(context);
    EXPECT_EQ(clipboard.text, kLinkA + "\r\n" + kLinkB + "\r\n" + kLinkC + "\r\n");
    EXPECT_EQ(messages.shown, (std::vector<Message>{{kCopied + "本次共复制链接 3  条", kInfo}}));

    LinkRows twelve(12, {"", kLinkA});
    useRows(twelve);
    messages.shown.clear();
    copyAllLinks(context);
    // Each of the 12 lines is the link plus two CRLF bytes.
    EXPECT_EQ(clipboard.text->size(), 12 * (kLinkA.size() + 2));
    EXPECT_EQ(messages.shown, (std::vector<Message>{{kCopied + "本次共复制链接 12  条", kInfo}}));
}

// Rows are copied in table order, each only once. Out-of-range indices are dropped, and if nothing
// valid is left the clipboard is not touched. No message is shown.
TEST_F(LinkCommandsTest, CopySelectedLinksCopiesThoseRowsInTableOrderWithoutAMessage) {
    useRows({{kNameGb, kLinkA}, {kOtherNameGb, kLinkB}, {"", kLinkC}});
    struct Case {
        std::vector<int> rows;
        std::optional<std::string> copied;  // nothing: the clipboard is not touched
    };
    const Case cases[] = {
        {{1}, kLinkB + "\r\n"},
        {{2, 0}, kLinkA + "\r\n" + kLinkC + "\r\n"},
        {{0, 1, 2}, kLinkA + "\r\n" + kLinkB + "\r\n" + kLinkC + "\r\n"},
        {{1, 1}, kLinkB + "\r\n"},
        {{-1, 3, 2}, kLinkC + "\r\n"},
        {{}, std::nullopt},
        {{3}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Resetting first lets an untouched clipboard show up as no text.
        clipboard.text.reset();
        copySelectedLinks(context, c.rows);
        EXPECT_EQ(clipboard.text, c.copied) << testing::PrintToString(c.rows);
    }
    EXPECT_TRUE(messages.shown.empty());
}

// Row 2 lies past the two rows, so like -1 it counts as no selection, and neither command runs.
TEST_F(LinkCommandsTest, CopyCommandsDoNothingWithoutASelectedRow) {
    useRows({{kNameGb, kLinkA}, {kOtherNameGb, kLinkB}});
    for (int row : {-1, 2}) {
        selected = row;
        copyCurrentLink(context);
        copyAllLinks(context);
    }
    EXPECT_EQ(clipboard.calls, 0);
    EXPECT_TRUE(messages.shown.empty());
}

// Each command tries the clipboard once. A failure ends the command without any message.
TEST_F(LinkCommandsTest, CopyCommandsEndSilentlyWhenTheClipboardFails) {
    useRows({{kNameGb, kLinkA}});
    clipboard.works = false;
    copyCurrentLink(context);
    copyAllLinks(context);
    EXPECT_EQ(clipboard.calls, 2);
    EXPECT_TRUE(messages.shown.empty());
}

// Names and encryption follow the check boxes. A password is used only when encrypting, and the
// key is not trimmed, so a password of spaces is used as is.
TEST_F(LinkCommandsTest, ExportWritesTheFileAsTheOptionsSay) {
    const LinkRows rows = {{kNameGb, kLinkA}, {"", kLinkB}, {kOtherNameGb, kLinkC}};
    const std::string plain = kLinkA + "\r\n" + kLinkB + "\r\n" + kLinkC + "\r\n";
    const std::string named =
        "[" + kNameGb + "]" + kLinkA + "\r\n[]" + kLinkB + "\r\n[" + kOtherNameGb + "]" + kLinkC + "\r\n";
    struct Case {
        const char* what;
        bool names;
        bool encrypt;
        std::string password;
        std::string expected;
    };
    const Case cases[] = {
        {"plain", false, false, "", plain},
        {"named", true, false, "", named},
        {"a password is ignored unless encrypting", false, false, kPassword, plain},
        {"encrypted", false, true, kPassword, rc4Transform(plain, kPasswordKey)},
        {"named and encrypted", true, true, kPassword, rc4Transform(named, kPasswordKey)},
        {"a password of spaces", true, true, "  ", rc4Transform(named, "  ")},
    };
    useRows(rows);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        namesBox.checked = c.names;
        encryptBox.checked = c.encrypt;
        passwordBox.value = c.password;
        messages.shown.clear();
        // Each case writes its own file, named after its description.
        const std::string path = chooseFile(std::string(c.what) + ".txt");
        exportAllLinks(context);
        EXPECT_EQ(readFile(path), c.expected);
        EXPECT_EQ(messages.shown, (std::vector<Message>{saved(path)}));
    }
}

// The cipher keeps the length, and applying it again with the same key restores the plain export.
TEST_F(LinkCommandsTest, EncryptedExportDecryptsToThePlainExportOfTheSameLength) {
    useRows({{kNameGb, kLinkA}, {kOtherNameGb, kLinkB}});
    namesBox.checked = true;
    const std::string plainPath = chooseFile("plain.txt");
    exportAllLinks(context);
    encryptBox.checked = true;
    passwordBox.value = kPassword;
    const std::string encryptedPath = chooseFile("encrypted.txt");
    exportAllLinks(context);

    const std::string plain = readFile(plainPath);
    const std::string encrypted = readFile(encryptedPath);
    EXPECT_EQ(encrypted.size(), plain.size());
    EXPECT_NE(encrypted, plain);
    EXPECT_EQ(rc4Transform(encrypted, kPasswordKey), plain);
}

TEST_F(LinkCommandsTest, EncryptedExportIsKeyedByThePasswordsGb18030Bytes) {
    // Cipher text from an independent RC4 implementation keyed by bc d3 c3 dc c3 dc c2 eb.
    const std::string expected = fromHex(
        "e8ec5937e7fc5ea7590105b95edd2eab19265bd20b00be6577b6257d7d3d3053a9c9acb9210000cd161021c7f10d962bda"
        "02670f012e73aed6660ccb0fea4e22b7d403ad");
    useRows({{kNameGb, kLinkA}});
    namesBox.checked = true;
    encryptBox.checked = true;
    passwordBox.value = kPassword;
    const std::string path = chooseFile("links.txt");
    exportAllLinks(context);
    EXPECT_EQ(readFile(path), expected);
}

// An empty table still creates the file, empty, and reports it saved, even with encryption on.
TEST_F(LinkCommandsTest, ExportOfAnEmptyTableWritesAnEmptyFile) {
    const std::string path = chooseFile("empty.txt");
    encryptBox.checked = true;
    passwordBox.value = "pw";
    exportAllLinks(context);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(readFile(path), "");
    EXPECT_EQ(messages.shown, (std::vector<Message>{saved(path)}));
}

// The second export writes over the first at the same path, and no temporary file is left beside
// it.
TEST_F(LinkCommandsTest, ExportingTwiceReplacesTheFirstContent) {
    useRows({{kNameGb, kLinkA}, {kOtherNameGb, kLinkB}});
    namesBox.checked = true;
    const std::string path = chooseFile("links.txt");
    exportAllLinks(context);
    useRows({{kNameGb, kLinkC}});
    namesBox.checked = false;
    saveDialog.answers.push_back(path);
    exportAllLinks(context);
    EXPECT_EQ(readFile(path), kLinkC + "\r\n");
    EXPECT_EQ(messages.shown, (std::vector<Message>{saved(path), saved(path)}));
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"links.txt"}));
}

// The dialog runs before the password is checked. An empty password then shows its own message and
// leaves the existing file as it was.
TEST_F(LinkCommandsTest, EncryptingWithAnEmptyPasswordWritesNothing) {
    useRows({{kNameGb, kLinkA}});
    const std::string path = dir.write("links.txt", "earlier export\r\n").string();
    saveDialog.answers.push_back(path);
    encryptBox.checked = true;
    exportAllLinks(context);
    EXPECT_EQ(saveDialog.runs, 1);
    EXPECT_EQ(messages.shown, (std::vector<Message>{{"请填写加密密码！", "请填写密码"}}));
    EXPECT_EQ(readFile(path), "earlier export\r\n");
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"links.txt"}));
}

// With no file chosen before, a cancel is reported as a failed save of an empty name, and nothing
// is created.
TEST_F(LinkCommandsTest, CancellingBeforeAnyFileWasChosenReportsAFailedSave) {
    useRows({{kNameGb, kLinkA}});
    saveDialog.answers.push_back(std::nullopt);
    exportAllLinks(context);
    EXPECT_EQ(messages.shown, (std::vector<Message>{notSaved("")}));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Once a file was exported, a cancel runs the dialog, writes nothing and adds no message.
TEST_F(LinkCommandsTest, CancellingAfterAnEarlierExportWritesNothingAndSaysNothing) {
    useRows({{kNameGb, kLinkA}});
    const std::string path = chooseFile("links.txt");
    exportAllLinks(context);
    useRows({{kNameGb, kLinkB}});
    saveDialog.answers.push_back(std::nullopt);
    exportAllLinks(context);
    EXPECT_EQ(saveDialog.runs, 2);
    EXPECT_EQ(readFile(path), kLinkA + "\r\n");
    EXPECT_EQ(messages.shown, (std::vector<Message>{saved(path)}));
}

// A path through a regular file cannot be created. The failure message names it, and the folder
// gains nothing.
TEST_F(LinkCommandsTest, AnExportThatCannotBeWrittenReportsTheFileName) {
    useRows({{kNameGb, kLinkA}});
    dir.write("plain", "not a folder");
    const std::string path = (dir.path() / "plain" / "links.txt").string();
    saveDialog.answers.push_back(path);
    exportAllLinks(context);
    EXPECT_EQ(messages.shown, (std::vector<Message>{notSaved(path)}));
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"plain"}));
}

// Runs in a child process under a 16-byte file-size limit; exits 0 when the export reported its failure.
[[noreturn]] void exportPastFileSizeLimit(const LinkCommandContext& context, const FakeMessages& messages,
                                          const std::string& path) {
    // With SIGXFSZ ignored, writing past the limit fails with an error instead of killing the
    // child. The export can then report its failure.
    std::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limits of 16 bytes, below the size of the two-row export.
    const rlimit limit{16, 16};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    exportAllLinks(context);
    const bool reported = messages.shown == std::vector<Message>{{"保存失败！\r\n" + path, "信息："}};
    // _Exit ends the child at once with the verdict as its status, skipping exit handlers and
    // destructors.
    std::_Exit(reported ? 0 : 1);
}

// The export runs in a child process, so the file-size limit never applies to the test process.
// The old file must stay unchanged, with no leftover file next to it.
TEST_F(LinkCommandsTest, AFailedExportLeavesTheOldFileByteForByte) {
    useRows({{kNameGb, kLinkA}, {kOtherNameGb, kLinkB}});
    const std::string path = dir.write("links.txt", "old\r\n").string();
    saveDialog.answers.push_back(path);
    EXPECT_EXIT(exportPastFileSizeLimit(context, messages, path), testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile(path), "old\r\n");
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"links.txt"}));
}

// The desktop export goes through the same routine as the command line's: a replaced file keeps its
// owner, group and mode, a new encrypted one is its owner's alone, and a target that must not be
// replaced (other hard links, a link planted in a sticky folder) is a failed save that changes nothing.
TEST_F(LinkCommandsTest, ExportKeepsWhatTheFileWasAndRefusesWhatItMustNotReplace) {
    struct Case {
        const char* what;
        std::string setup;  // run by sh in a fresh folder, which holds mine.txt ("mine", mode 0644)
        const char* target;
        bool encrypt;
        bool needsRoot;
        bool saved;
        // The target's afterwards, when saved.
        mode_t mode;
        uid_t uid;
        gid_t gid;
    };
    // The expected owner and group of newly created files.
    const uid_t we = ::geteuid();
    const gid_t ourGroup = ::getegid();
    const Case cases[] = {
        {"another user's file replaced", "chown 1234:1235 mine.txt; chmod 0640 mine.txt", "mine.txt", false, true, true,
         0640, 1234, 1235},
        {"encrypted over another user's file", "chown 1234:1235 mine.txt; chmod 0604 mine.txt", "mine.txt", true, true,
         true, 0604, 1234, 1235},
        {"a new encrypted file", "", "new.txt", true, false, true, 0600, we, ourGroup},
        {"a new plain file", "", "new.txt", false, false, true, 0644, we, ourGroup},
        {"a file with another hard link", "ln mine.txt other", "mine.txt", false, false, false, 0, 0, 0},
        {"a link planted in a sticky folder",
         "mkdir -m 1777 sticky; ln -s ../mine.txt sticky/links.txt; chown -h 1234 sticky/links.txt", "sticky/links.txt",
         false, true, false, 0, 0, 0},
    };
    useRows({{kNameGb, kLinkA}});
    passwordBox.value = kPassword;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases that chown files need root and are skipped otherwise.
        if (c.needsRoot && we != 0) continue;
        const TempDir folder;
        folder.write("mine.txt", "mine");
        // Sets the mode explicitly so it does not depend on the umask.
        ASSERT_EQ(::chmod((folder.path() / "mine.txt").c_str(), 0644), 0);
        if (!c.setup.empty()) {
            // Runs the case's shell setup inside the fresh folder.
            ASSERT_EQ(std::system(("cd '" + folder.path().string() + "' && " + c.setup).c_str()), 0);
        }
        const std::string path = (folder.path() / c.target).string();
        saveDialog.answers.push_back(path);
        encryptBox.checked = c.encrypt;
        messages.shown.clear();
        // A umask of 022 makes a new plain file come out as 0644, while a new encrypted file must
        // still be 0600. The old umask is restored right after.
        const mode_t mask = ::umask(022);
        exportAllLinks(context);
        ::umask(mask);
        // A refused target gives a failed-save message, and mine.txt keeps its content.
        if (!c.saved) {
            EXPECT_EQ(messages.shown, (std::vector<Message>{notSaved(path)}));
            EXPECT_EQ(readFile(folder.path() / "mine.txt"), "mine");
            continue;
        }
        EXPECT_EQ(messages.shown, (std::vector<Message>{saved(path)}));
        EXPECT_EQ(readFile(path), c.encrypt ? rc4Transform(kLinkA + "\r\n", kPasswordKey) : kLinkA + "\r\n");
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // Compares only the permission, setuid, setgid and sticky bits.
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        EXPECT_EQ(info.st_uid, c.uid);
        EXPECT_EQ(info.st_gid, c.gid);
    }
}

// A torrent file is never written over: one named *.torrent, a row's own torrent under any name (its
// content is no torrent here, so only its identity can tell), one that reads as a torrent. The box
// names the file, and the file stays as it was; a link list is replaced as ever.
TEST_F(LinkCommandsTest, ExportRefusesTorrentFiles) {
    const struct {
        const char* what;
        std::string setup;  // run by sh in a fresh folder, which holds source.dat ("junk"), the row's file
        const char* target;
        bool refused;
    } cases[] = {
        {"a new file named *.torrent", "", "new.Torrent", true},
        {"a link leading to a *.torrent name", "ln -s new.torrent links.txt", "links.txt", true},
        {"the row's file under a hard link", "ln source.dat links.txt", "links.txt", true},
        {"the row's file under a symbolic link", "ln -s source.dat links.txt", "links.txt", true},
        {"the row's file itself", "", "source.dat", true},
        {"a file that reads as a torrent", "printf 'a torrent' >links.txt", "links.txt", true},
        {"a link list", "printf 'old' >links.txt", "links.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir folder;
        const std::string source = folder.write("source.dat", "junk").string();
        useRows({{kNameGb, kLinkA}});
        // Points the row's torrent path at source.dat, which is how the row's own file is
        // recognised under any name.
        table.setCell(0, columns::linkPath, source);
        if (!c.setup.empty()) {
            ASSERT_EQ(std::system(("cd '" + folder.path().string() + "' && " + c.setup).c_str()), 0);
        }
        // A refused export must leave the folder listing as it was.
        const std::set<std::string> before = folderEntries(folder.path());
        const std::string path = (folder.path() / c.target).string();
        const std::string old = fs::exists(path) ? readFile(path) : std::string();
        saveDialog.answers.push_back(path);
        messages.shown.clear();
        exportAllLinks(context);
        if (c.refused) {
            // The refusal message names the target path.
            EXPECT_EQ(messages.shown, (std::vector<Message>{{"不能把链接保存到BT种子文件：" + path, kInfo}}));
            EXPECT_EQ(folderEntries(folder.path()), before);
            if (fs::exists(path)) {
                EXPECT_EQ(readFile(path), old);
            }
        } else {
            EXPECT_EQ(messages.shown, (std::vector<Message>{saved(path)}));
            EXPECT_EQ(readFile(path), kLinkA + "\r\n");
        }
        // The row's file keeps its content in every case.
        EXPECT_EQ(readFile(source), "junk");
    }
}

// Empties the password whether the box was just checked or unchecked.
TEST_F(LinkCommandsTest, ClickingTheEncryptBoxEmptiesThePassword) {
    for (bool checked : {true, false}) {
        encryptBox.checked = checked;
        passwordBox.value = "typed";
        clearExportPassword(context);
        EXPECT_EQ(passwordBox.value, "");
    }
}

// The password box is read-only while encryption is off and editable while it is on.
TEST_F(LinkCommandsTest, ThePasswordBoxIsEditableOnlyWhileEncrypting) {
    encryptBox.checked = false;
    setPasswordInputMode(context);
    EXPECT_EQ(passwordBox.readOnly, true);
    encryptBox.checked = true;
    setPasswordInputMode(context);
    EXPECT_EQ(passwordBox.readOnly, false);
}

}  // namespace

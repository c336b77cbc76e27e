/*
 * Drives the decryption window's commands through fake boxes, a scripted open dialog, a message
 * sink and a clipboard, then checks the output box, the path box and a byte string kept outside
 * the window. chooseCipherFile reads the file picked in the dialog into that byte string and shows
 * its path. startDecryption decrypts the held bytes with the password box's text and fills the
 * output box. copyDecryptedText copies the output box to the clipboard. The bytes belong to the
 * fixture rather than to a DecryptionWindow, so a second window built on the same string starts
 * from what the first one chose.
 */
#include "linkfile/decryption_commands.h"

#include "linkfile/link_commands.h"
#include "linkfile/link_table.h"
#include "linkfile/rc4.h"
#include "support/fake_ports.h"
#include "support/test_support.h"
#include "text/text_encoding.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace linkfile_testing;
using namespace fakes;
using testing_support::TempDir;

// kPassword is the text typed into the password box. kPasswordKey is the cipher key that
// decrypting with kPassword uses: the zero-byte test encrypts with the key and gets the plain text
// back by decrypting with kPassword.
const std::string kPassword = "加密密码";
const std::string kPasswordKey = "\xbc\xd3\xc3\xdc\xc3\xdc\xc2\xeb";
// The text and caption startDecryption shows when the password box is empty.
const Message kNoPassword{"请在解密密码编辑框内填写解密密码", "解密你也要告诉我密码啊！"};

// The decryption window's boxes; a new one stands for the window opened again.
struct DecryptionWindow {
    // The context is built from references to this window's fakes and to a byte string owned by
    // the caller. That is why context is declared after the fakes, which are therefore constructed
    // before it takes them.
    explicit DecryptionWindow(std::string& cipherFileBytes)
        : context{openDialog, pathBox, passwordBox, outputBox, messages, clipboard, cipherFileBytes} {}

    FakeFileDialog openDialog;
    FakeEditBox pathBox;
    FakeEditBox passwordBox;
    FakeEditBox outputBox;
    FakeMessages messages;
    FakeClipboard clipboard;
    DecryptionContext context;
};

class DecryptionCommandsTest : public testing::Test {
protected:
    // Chooses `path` in the window's dialog and decrypts it with `password`.
    void decrypt(const std::string& path, const std::string& password) {
        // The dialog answers from its queue, so the path must be queued before chooseCipherFile
        // runs. The password is set afterwards and read only by startDecryption.
        window.openDialog.answers.push_back(path);
        chooseCipherFile(window.context);
        window.passwordBox.value = password;
        startDecryption(window.context);
    }

    // TempDir gives each test its own folder for the files it writes.
    TempDir dir;
    // cipherFileBytes is declared before window, so the string exists when the window's context
    // binds to it.
    std::string cipherFileBytes;
    DecryptionWindow window{cipherFileBytes};
};

// A round trip through the real export: names on, encryption on, the same password. The names are
// written as GB bytes but come back as display text, one CRLF line per row.
TEST_F(DecryptionCommandsTest, ShowsAnEncryptedExportLineForLine) {
    const ResultTable table = makeLinkTable({{kNameGb, kLinkA}, {kOtherNameGb, kLinkB}});
    FakeClipboard clipboard;
    FakeMessages exportMessages;
    FakeFileDialog saveDialog;
    FakeCheckBox namesBox, encryptBox;
    FakeEditBox exportPassword;
    namesBox.checked = encryptBox.checked = true;
    exportPassword.value = kPassword;
    const std::string path = (dir.path() / "links.txt").string();
    saveDialog.answers.push_back(path);
    // The selected-row callback returns row 0. The two trailing empty callbacks are not needed
    // when exporting the whole table.
    exportAllLinks(
        {table, [] { return 0; }, clipboard, exportMessages, saveDialog, namesBox, encryptBox, exportPassword, {}, {}});

    decrypt(path, kPassword);
    EXPECT_EQ(window.pathBox.value, path);
    EXPECT_EQ(window.outputBox.value, "[名称]" + kLinkA + "\r\n[测试]" + kLinkB + "\r\n");
    EXPECT_TRUE(window.messages.shown.empty());
}

// A wrong password is not detected. The output is simply the bytes transformed with the wrong key,
// cut at the first zero byte and converted for display. This holds whether the file was encrypted
// with another password or not encrypted at all.
TEST_F(DecryptionCommandsTest, AWrongPasswordShowsWhateverTheBytesDecodeTo) {
    const std::string plain = "[" + kNameGb + "]" + kLinkA + "\r\n";
    struct Case {
        const char* what;
        std::string fileBytes;
    };
    const Case cases[] = {
        {"encrypted with another password", rc4Transform(plain, kPasswordKey)},
        {"not encrypted at all", plain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("links.txt", c.fileBytes).string();
        decrypt(path, "wrong");
        // Transforming with the typed text as key gives the expected output here, because these
        // ASCII letters serve directly as the key.
        std::string expected = rc4Transform(c.fileBytes, "wrong");
        // Mirrors the cut at the first zero byte. For example, if the fifth transformed byte is
        // zero, only the first four bytes are kept.
        expected.resize(expected.find('\0') == std::string::npos ? expected.size() : expected.find('\0'));
        EXPECT_EQ(window.outputBox.value, displayTextFromGb18030(expected));
        EXPECT_NE(window.outputBox.value, displayTextFromGb18030(plain));
        // Arbitrary decrypted bytes must still convert to valid UTF-8 for the box.
        EXPECT_TRUE(isValidUtf8(window.outputBox.value));
        EXPECT_TRUE(window.messages.shown.empty());
    }
}

// The decrypted text stops at its first zero byte. A zero at the start gives an empty box, and
// "line\r\n\0rest" shows only "line\r\n".
TEST_F(DecryptionCommandsTest, TheTextEndsAtTheFirstZeroByte) {
    struct Case {
        std::string plain;
        std::string shown;
    };
    const Case cases[] = {
        {std::string("\0"
                     "after",
                     6),
         ""},
        {std::string("line\r\n\0rest", 11), "line\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // A stale value proves the box is overwritten, even when the result is empty.
        window.outputBox.value = "stale";
        decrypt(dir.write("links.txt", rc4Transform(c.plain, kPasswordKey)).string(), kPassword);
        EXPECT_EQ(window.outputBox.value, c.shown);
    }
}

// With no file chosen, the held bytes are empty, so decryption shows an empty text without any
// message.
TEST_F(DecryptionCommandsTest, DecryptingBeforeChoosingAFileShowsAnEmptyText) {
    window.outputBox.value = "stale";
    window.passwordBox.value = kPassword;
    startDecryption(window.context);
    EXPECT_EQ(window.outputBox.value, "");
    EXPECT_TRUE(window.messages.shown.empty());
}

// The bytes are set directly, with no file chosen. An empty password box stops decryption before
// the output box is touched.
TEST_F(DecryptionCommandsTest, AnEmptyPasswordIsAskedForAndTheTextStays) {
    cipherFileBytes = rc4Transform("text", "");
    window.outputBox.value = "earlier text";
    startDecryption(window.context);
    EXPECT_EQ(window.messages.shown, (std::vector<Message>{kNoPassword}));
    EXPECT_EQ(window.outputBox.value, "earlier text");
}

// A missing file empties the held bytes instead of keeping the earlier ones, and no message is
// shown. Its path still goes into the path box.
TEST_F(DecryptionCommandsTest, AnUnreadableFileGivesEmptyBytesAndItsPathIsShown) {
    cipherFileBytes = "earlier file";
    const std::string path = (dir.path() / "gone.txt").string();
    decrypt(path, kPassword);
    EXPECT_EQ(cipherFileBytes, "");
    EXPECT_EQ(window.pathBox.value, path);
    EXPECT_EQ(window.outputBox.value, "");
    EXPECT_TRUE(window.messages.shown.empty());
}

// Up to 64 MiB is read; a larger file is refused with a message and changes nothing.
TEST_F(DecryptionCommandsTest, AFileOver64MiBIsRefusedWithAMessage) {
    const std::string earlier = dir.write("earlier.txt", "earlier file").string();
    window.openDialog.answers.push_back(earlier);
    chooseCipherFile(window.context);

    // A file of exactly kDecryptionWindowFileLimit bytes is still read in full.
    const std::string atLimit = dir.write("at_limit.txt", std::string(kDecryptionWindowFileLimit, 'a')).string();
    window.openDialog.answers.push_back(atLimit);
    chooseCipherFile(window.context);
    EXPECT_EQ(cipherFileBytes.size(), kDecryptionWindowFileLimit);
    EXPECT_EQ(window.pathBox.value, atLimit);
    EXPECT_TRUE(window.messages.shown.empty());

    // Choosing the small file again gives a known earlier state, so the test can show that the
    // refused choice leaves it untouched.
    window.openDialog.answers.push_back(earlier);
    chooseCipherFile(window.context);
    const std::string overLimit =
        dir.write("over_limit.txt", std::string(kDecryptionWindowFileLimit + 1, 'a')).string();
    window.openDialog.answers.push_back(overLimit);
    chooseCipherFile(window.context);
    EXPECT_EQ(window.messages.shown, (std::vector<Message>{{"文件过大（超过64MB），无法解密。", "信息："}}));
    EXPECT_EQ(cipherFileBytes, "earlier file");
    EXPECT_EQ(window.pathBox.value, earlier);
}

// A FIFO without a writer or a device is refused unread, with a message; nothing changes.
TEST_F(DecryptionCommandsTest, AFileThatIsNotRegularIsRefusedWithAMessage) {
    // Both a FIFO and a character device fail the regular-file check before any read, so neither
    // blocks nor streams endlessly.
    const std::string earlier = dir.write("earlier.txt", "earlier file").string();
    const std::string fifo = (dir.path() / "fifo.txt").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        // Each path starts from a cleared message list and from the earlier file chosen again.
        window.messages.shown.clear();
        window.openDialog.answers.push_back(earlier);
        chooseCipherFile(window.context);
        window.openDialog.answers.push_back(path);
        chooseCipherFile(window.context);
        EXPECT_EQ(window.messages.shown, (std::vector<Message>{{"不是普通文件，无法解密：\r\n" + path, "信息："}}));
        EXPECT_EQ(cipherFileBytes, "earlier file");
        EXPECT_EQ(window.pathBox.value, earlier);
    }
}

// Cancelling with no earlier choice leaves the bytes and path empty. After a file was chosen,
// cancelling reads that remembered path again from disk, picking up its new content, and puts the
// path back over a hand edit.
TEST_F(DecryptionCommandsTest, CancellingTheDialogReadsTheEarlierFileAgain) {
    window.openDialog.answers.push_back(std::nullopt);
    chooseCipherFile(window.context);
    EXPECT_EQ(cipherFileBytes, "");
    EXPECT_EQ(window.pathBox.value, "");

    const std::string path = dir.write("links.txt", "first").string();
    window.openDialog.answers.push_back(path);
    chooseCipherFile(window.context);
    dir.write("links.txt", "changed on disk");
    window.pathBox.value = "edited by hand";
    window.openDialog.answers.push_back(std::nullopt);
    chooseCipherFile(window.context);
    EXPECT_EQ(cipherFileBytes, "changed on disk");
    EXPECT_EQ(window.pathBox.value, path);
}

// A reopened window sharing the byte string decrypts what the first window read, not the file's
// later content. Its own path box stays empty.
TEST_F(DecryptionCommandsTest, TheChosenBytesOutliveTheWindow) {
    const std::string path = dir.write("links.txt", rc4Transform(kLinkA + "\r\n", kPasswordKey)).string();
    window.openDialog.answers.push_back(path);
    chooseCipherFile(window.context);
    dir.write("links.txt", "replaced on disk");

    DecryptionWindow reopened(cipherFileBytes);
    reopened.passwordBox.value = kPassword;
    startDecryption(reopened.context);
    EXPECT_EQ(reopened.pathBox.value, "");
    EXPECT_EQ(reopened.outputBox.value, kLinkA + "\r\n");
}

// Copies the box text as it stands, including typed or empty text. A failing clipboard leaves
// nothing placed, and a message reports the outcome either way.
TEST_F(DecryptionCommandsTest, CopyAllCopiesTheBoxAsItStandsAndSaysHowItWent) {
    struct Case {
        std::string boxText;
        bool clipboardWorks;
        std::optional<std::string> copied;
        std::string message;
    };
    const Case cases[] = {
        {"typed by the user\r\n第二行", true, "typed by the user\r\n第二行", "复制完成！"},
        {"", true, "", "复制完成！"},
        {"text", false, std::nullopt, "复制失败！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.boxText);
        // A fresh window per case keeps earlier messages and clipboard state out of the checks.
        DecryptionWindow fresh(cipherFileBytes);
        fresh.outputBox.value = c.boxText;
        fresh.clipboard.works = c.clipboardWorks;
        copyDecryptedText(fresh.context);
        EXPECT_EQ(fresh.clipboard.text, c.copied);
        EXPECT_EQ(fresh.messages.shown, (std::vector<Message>{{c.message, "信息："}}));
    }
}

}  // namespace

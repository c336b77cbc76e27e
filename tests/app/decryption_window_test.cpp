/*
 * GUI tests for the decryption window. Each test builds an export the way the main window does,
 * RC4-encrypts it with the password's GB18030 bytes, writes it to a fresh temporary folder, and
 * drives the real window through its buttons, file dialog, input-method text and pop-up menu. It
 * then checks the boxes, the clipboard and the layout. Each test opens the window through
 * showDecryptionWindow with the fixture's QPointer and byte string, which both outlive the window.
 * expectModals queues answers for the modal widgets of the next step in order, with a catch-all
 * that records any surprise for cleanup to fail on. A replaced global operator new makes large
 * allocations fail on a chosen thread.
 */
#include "app/decryption_window.h"
#include "io/atomic_file_write.h"
#include "linkfile/export_text.h"
#include "linkfile/rc4.h"
#include "rows/result_table.h"
#include "support/modal_answerer.h"
#include "support/test_support.h"
#include "text/text_encoding.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTextBlock>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>

namespace {

// Memory running out where a test wants it: while armed, each allocation through operator new of
// kFailingSize bytes or more fails on the window's thread, or on every other thread.
enum class FailingThreads { none, window, others };
// Read on every allocation from any thread, so it is atomic; the tests set it only around the step
// under test.
std::atomic<FailingThreads> failingThreads{FailingThreads::none};
// Set by outOfMemoryIsReported at the start of each run, because allocationFails compares against
// it.
std::thread::id windowThread;
// 4 << 20 is 4,194,304 bytes; ordinary widget allocations stay below it, so only the large buffers
// of a big link file are hit.
constexpr std::size_t kFailingSize = std::size_t{4} << 20;

// Failure needs both an armed mode and a size of at least kFailingSize, then the thread comparison
// picks the side. With window mode on the window thread, (true == true) fails; on a worker, (false
// == true) succeeds. With others mode the results swap: the window thread succeeds and every other
// thread fails.
bool allocationFails(std::size_t size) {
    const FailingThreads failing = failingThreads.load();
    if (size < kFailingSize || failing == FailingThreads::none) return false;
    return (std::this_thread::get_id() == windowThread) == (failing == FailingThreads::window);
}

}  // namespace

// Every form of new and delete but the aligned ones is replaced, so that whatever pairs a library
// uses (a nothrow new freed by a plain delete) both ends are ours.
void* operator new(std::size_t size) {
    // A size of zero asks malloc for one byte, because malloc(0) may return null, and that would
    // be taken for a failure and throw where new must give a distinct pointer.
    if (!allocationFails(size)) {
        if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    }
    throw std::bad_alloc();
}
// Array new goes through the single form so array allocations follow the same failure rule.
void* operator new[](std::size_t size) { return operator new(size); }
// The nothrow form reports the same failure as a null pointer instead of an exception.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocationFails(size) ? nullptr : std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept { return operator new(size, nothrow); }
// Every delete frees with std::free, matching the std::malloc in each replaced new, whichever form
// allocated the block.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace {

// Used both to encrypt the test files and as the text typed into the password box, so a typed
// password that matches gives the plain export back.
const std::string kPassword = "加密密码";

// Shorthand for the GB18030 bytes of a UTF-8 literal; it takes the result with value() and has no
// empty fallback.
std::string gb(const char* utf8) { return gb18030FromUtf8(utf8).value(); }

// An export of two named links, as the main window writes it (GB18030 names, CR LF lines).
std::string exportText() {
    // Three columns, filled through the columns:: indices so the export reads the path, name and
    // magnet cells where the main window puts them.
    ResultTable links(3);
    const std::pair<std::string, std::string> rows[] = {
        {gb("电影 合集"), "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567"},
        // Outside GBK: four bytes in GB18030.
        {gb("音乐😀"), "magnet:?xt=urn:btih:89abcdef0123456789abcdef0123456789abcdef"},
    };
    for (const auto& [name, link] : rows) {
        const int row = links.appendRow();
        // The path cell gets a distinct made-up file per row.
        links.setCell(row, columns::linkPath, "/t/" + std::to_string(row) + ".torrent");
        links.setCell(row, columns::linkName, name);
        links.setCell(row, columns::linkMagnet, link);
    }
    // The second argument asks for the named form that the window later shows line for line.
    return buildExportText(links, true);
}

// RC4 is its own inverse, so the same transform with the same key bytes decrypts. The key is the
// password's GB18030 bytes, not its UTF-8.
std::string encrypted(const std::string& bytes, const std::string& utf8Password) {
    return rc4Transform(bytes, gb(utf8Password.c_str()));
}

// The export text as the box shows it: one line per CR LF-ended line.
QStringList shownExportLines() {
    // Splitting on CR LF leaves an empty last item after the final line end: "a\r\nb\r\n" gives
    // "a", "b" and "". lines() on the box gives the same shape because QPlainTextEdit joins its
    // lines with LF.
    return QString::fromStdString(utf8FromGb18030(exportText()).value()).split(QStringLiteral("\r\n"));
}

QStringList lines(const QPlainTextEdit& box) { return box.toPlainText().split(u'\n'); }

// Types text as an input method hands it over, the way Chinese text reaches a box.
void typeText(QWidget* box, const QString& text) {
    // A single commit event inserts the whole string at the cursor, which key-by-key simulation
    // cannot do for Chinese characters.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(box, &commit);
}

// What a message box said when the test answered it.
struct Message {
    MessageSeen seen;
    // Checked by the tests that want a bare box with one OK button and no icon.
    bool plain = false;  // no icon and a single OK button
};

// What the open dialog looked like when the test answered it.
struct SeenDialog {
    QString title;
    QStringList nameFilters;
    // The defaults are the opposite of what the open dialog should show, so the checks fail if the
    // handler never saw a QFileDialog.
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptSave;
    QStringList offered;  // the file name it started with
};

}  // namespace

class DecryptionWindowTest : public QObject {
    Q_OBJECT

private:
    template <typename T>
    T* control(const char* name) const {
        // Looks the child up by object name; gives null once the window is gone, since slot_ is a
        // QPointer.
        return slot_ ? slot_->findChild<T*>(QString::fromUtf8(name)) : nullptr;
    }
    QLineEdit* pathBox() const { return control<QLineEdit>("编辑框1"); }
    QLineEdit* passwordBox() const { return control<QLineEdit>("编辑框3"); }
    QPlainTextEdit* resultBox() const { return control<QPlainTextEdit>("编辑框2"); }

    void open() {
        // The window is given the fixture's byte string; the tests check that the chosen file's
        // bytes land there and stay after the window closes.
        showDecryptionWindow(slot_, cipherFileBytes_);
        QVERIFY(QTest::qWaitForWindowExposed(slot_));
    }

    // Clicks 选 择 and answers the dialog: chooses `path`, or cancels when it is empty.
    SeenDialog choose(const QString& path) {
        SeenDialog seen;
        // The handler runs while the click below is still blocked in the dialog's exec, so seen is
        // filled before choose returns.
        expectModals({[&seen, path](QWidget& modal) {
            if (const auto* dialog = qobject_cast<QFileDialog*>(&modal))
                seen = {dialog->windowTitle(), dialog->nameFilters(), dialog->fileMode(), dialog->acceptMode(),
                        dialog->selectedFiles()};
            // An empty path is the signal for Cancel.
            if (path.isEmpty())
                rejectDialog(modal);
            else
                acceptFileDialog(modal, path);
        }});
        QTest::mouseClick(control<QPushButton>("按钮1"), Qt::LeftButton);
        return seen;
    }

    // The modal widgets and pop-up menus the next step opens, in order. Any other is a fault: it is
    // noted and closed, so that the test fails instead of hanging.
    void expectModals(std::initializer_list<ModalAnswerer::Handler> answers) {
        // Replacing the answerer drops any handlers the previous step left unused.
        answerer_ = std::make_unique<ModalAnswerer>();
        for (const auto& answer : answers) answerer_->expect(answer);
        // The trailing catch-all turns any extra modal into a recorded title instead of a hang.
        answerer_->expect([this](QWidget& modal) { noteUnexpected(modal); });
    }

    void noteUnexpected(QWidget& modal) {
        unexpected_ << modal.windowTitle();
        // It re-arms itself before closing this modal, so a further surprise is caught too.
        answerer_->expect([this](QWidget& next) { noteUnexpected(next); });
        rejectDialog(modal);
    }

    // Answers a message box: notes what it said, then presses OK.
    static ModalAnswerer::Handler noteMessage(Message& shown) {
        return [&shown](QWidget& modal) {
            const auto* box = qobject_cast<QMessageBox*>(&modal);
            // The box is read before it is answered, because acceptMessageBox closes it.
            shown.plain = box && box->icon() == QMessageBox::NoIcon && box->standardButtons() == QMessageBox::Ok;
            shown.seen = acceptMessageBox(modal);
        };
    }

    void decryptWith(const QString& password) {
        // Clearing first makes the typed password replace, not extend, what the box held.
        passwordBox()->clear();
        typeText(passwordBox(), password);
        QTest::mouseClick(control<QPushButton>("按钮2"), Qt::LeftButton);
        // The text is made on a thread of its own and shown when it is ready.
        QTRY_VERIFY(!slot_->decrypting());
    }

    // (Re)writes the test's link file with these bytes and gives its path.
    QString writeLinkFile(const std::string& bytes) {
        const std::string path = (dir_->path() / "links.txt").string();
        if (!writeFileAtomically(path, bytes)) qFatal("cannot write %s", path.c_str());
        return QString::fromStdString(path);
    }

    // Held by pointer so that init can make a fresh folder for every test.
    std::unique_ptr<testing_support::TempDir> dir_;
    // The live set of answers for the current step; expectModals replaces it as a whole.
    std::unique_ptr<ModalAnswerer> answerer_;
    // Titles of modals nobody expected; cleanup requires it to be empty.
    QStringList unexpected_;
    // Stands for the storage the window writes the chosen file's bytes into; it persists across
    // windows within one test.
    std::string cipherFileBytes_;
    // Null until open and again after the window is deleted; showDecryptionWindow uses it to reuse
    // a live window.
    QPointer<DecryptionWindow> slot_;

private slots:
    void init() {
        dir_ = std::make_unique<testing_support::TempDir>();
        unexpected_.clear();
        // Even before any step, a modal is recorded instead of blocking.
        expectModals({});
        // Each test's first window starts with no file bytes.
        cipherFileBytes_.clear();
    }

    void cleanup() {
        QCOMPARE(unexpected_, QStringList());
        // A failed check may leave the pop-up menu open, and it would take the next test's input.
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        // WA_DeleteOnClose makes closing delete the window, but only when events run, hence the
        // wait until the QPointer clears.
        for (QWidget* window : QApplication::topLevelWidgets()) window->close();
        QTRY_VERIFY(slot_.isNull());
    }

    void windowIsFixedCentredWithCloseBoxOnly() {
        open();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(slot_->windowTitle(), QStringLiteral("翎川BT转换器解密窗口"));
        // pos() of a top-level is its frame corner, so on a 1920 by 1080 screen the expected point
        // is ((1920 - 761) / 2, (1080 - 398) / 2) = (579, 341).
        QCOMPARE(slot_->pos(), QPoint((screen.width() - 761) / 2, (screen.height() - 398) / 2));
        // The outer size holds the frame (the offscreen platform draws one too); the inside is fixed.
        QTRY_COMPARE(slot_->frameGeometry().size(), QSize(761, 398));
        // Equal minimum, maximum and current sizes show the inside cannot be resized.
        QCOMPARE(slot_->minimumSize(), slot_->size());
        QCOMPARE(slot_->maximumSize(), slot_->size());
        QCOMPARE(slot_->windowFlags(), Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                           Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint |
                                           Qt::WindowSystemMenuHint);  // Qt adds the menu that holds the close box
        // No parent, so the window is a top-level of its own.
        QCOMPARE(slot_->parentWidget(), nullptr);
        QVERIFY(slot_->testAttribute(Qt::WA_DeleteOnClose));
    }

    void controlsSitAtTheirPlaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");
        QTest::newRow("标签1") << "标签1"
                               << "QLabel" << QRect(0, 5, 128, 20) << "将要解密的文件路径：";
        QTest::newRow("编辑框1") << "编辑框1"
                                 << "QLineEdit" << QRect(128, 5, 128, 20) << "";
        QTest::newRow("按钮1") << "按钮1"
                               << "QPushButton" << QRect(270, 5, 64, 20) << "选 择";
        QTest::newRow("标签2") << "标签2"
                               << "QLabel" << QRect(393, 4, 57, 20) << "解密密码：";
        QTest::newRow("编辑框3") << "编辑框3"
                                 << "QLineEdit" << QRect(450, 5, 120, 20) << "";
        QTest::newRow("按钮2") << "按钮2"
                               << "QPushButton" << QRect(592, 5, 72, 20) << "开始解密";
        QTest::newRow("编辑框2") << "编辑框2"
                                 << "QPlainTextEdit" << QRect(0, 32, 752, 328) << "";
    }
    void controlsSitAtTheirPlaces() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        open();
        const QWidget* widget = slot_->findChild<QWidget*>(name);
        QVERIFY(widget);
        QCOMPARE(widget->parentWidget(), slot_.data());
        QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), kind);
        QCOMPARE(widget->geometry(), place);
        // QPlainTextEdit has no text property, so its content is read from plainText instead.
        QCOMPARE(widget->property(kind == "QPlainTextEdit" ? "plainText" : "text").toString(), text);
    }

    void boxSettings() {
        open();
        QCOMPARE(passwordBox()->echoMode(), QLineEdit::Normal);
        QVERIFY(!resultBox()->isReadOnly());
        QCOMPARE(resultBox()->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(resultBox()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(resultBox()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

    void decryptsAnEncryptedExportLineForLine() {
        const std::string fileBytes = encrypted(exportText(), kPassword);
        const QString path = writeLinkFile(fileBytes);
        open();
        const SeenDialog seen = choose(path);
        QCOMPARE(seen.title, QStringLiteral("选择磁力链接所在文件"));
        QCOMPARE(seen.nameFilters, QStringList{QStringLiteral("*.txt (*.txt)")});
        QCOMPARE(seen.fileMode, QFileDialog::ExistingFile);
        QCOMPARE(seen.acceptMode, QFileDialog::AcceptOpen);
        // No file has been chosen in this window yet, so the dialog starts without a name.
        QCOMPARE(seen.offered, QStringList());
        QCOMPARE(pathBox()->text(), path);
        // The fixture's string holds the file as read, still encrypted, right after the choice.
        QVERIFY(cipherFileBytes_ == fileBytes);

        decryptWith(QString::fromStdString(kPassword));
        QCOMPARE(passwordBox()->text(), QString::fromStdString(kPassword));
        // Decryption happens on a worker thread; decryptWith waits for it before this comparison.
        QCOMPARE(lines(*resultBox()), shownExportLines());
    }

    void decryptionEdgeCases_data() {
        QTest::addColumn<bool>("chooseFile");
        QTest::addColumn<QByteArray>("plainBytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no file chosen") << false << QByteArray() << "";
        // The explicit length keeps the bytes after the leading zero byte, which a plain literal
        // would end at.
        QTest::newRow("zero byte first") << true << QByteArray("\0[名称]magnet", 13) << "";
        QTest::newRow("zero byte inside") << true << QByteArray("abc\r\n\0def", 9) << "abc\n";
        QTest::newRow("empty file") << true << QByteArray() << "";
    }
    void decryptionEdgeCases() {
        QFETCH(bool, chooseFile);
        QFETCH(QByteArray, plainBytes);
        QFETCH(QString, shown);
        open();
        if (chooseFile) choose(writeLinkFile(encrypted(plainBytes.toStdString(), kPassword)));
        // Text placed before decrypting, so each row shows the old text is replaced, even by
        // nothing.
        resultBox()->setPlainText(QStringLiteral("旧文本"));
        decryptWith(QString::fromStdString(kPassword));
        // In the inside-zero case the decrypted text stops at the zero byte and the CR LF before
        // it shows as one LF.
        QCOMPARE(resultBox()->toPlainText(), shown);
    }

    void aWrongPasswordShowsOtherTextWithoutAMessage_data() {
        QTest::addColumn<QByteArray>("fileBytes");
        QTest::newRow("encrypted with another password")
            << QByteArray::fromStdString(encrypted(exportText(), "别的密码"));
        QTest::newRow("not encrypted") << QByteArray::fromStdString(exportText());
    }
    void aWrongPasswordShowsOtherTextWithoutAMessage() {
        QFETCH(QByteArray, fileBytes);
        open();
        choose(writeLinkFile(fileBytes.toStdString()));
        decryptWith(QString::fromStdString(kPassword));
        // No message may open: any box would reach the catch-all and cleanup would fail on it.
        QVERIFY(lines(*resultBox()) != shownExportLines());
    }

    void anEmptyPasswordIsAskedFor() {
        open();
        choose(writeLinkFile(encrypted(exportText(), kPassword)));
        // The window is new, so the password box is still empty when the button is clicked.
        resultBox()->setPlainText(QStringLiteral("旧文本"));
        Message shown;
        expectModals({noteMessage(shown)});
        QTest::mouseClick(control<QPushButton>("按钮2"), Qt::LeftButton);
        QCOMPARE(shown.seen.text, QStringLiteral("请在解密密码编辑框内填写解密密码"));
        QCOMPARE(shown.seen.caption, QStringLiteral("解密你也要告诉我密码啊！"));
        QVERIFY(shown.plain);
        QCOMPARE(resultBox()->toPlainText(), QStringLiteral("旧文本"));
    }

    // Memory that runs out while the file is read, copied for decrypting, or decrypted on the
    // worker thread is reported, and the box keeps its text.
    void outOfMemoryIsReported_data() {
        QTest::addColumn<bool>("whileChoosing");
        QTest::addColumn<int>("failing");
        QTest::newRow("reading the file") << true << static_cast<int>(FailingThreads::window);
        QTest::newRow("copying the bytes to decrypt") << false << static_cast<int>(FailingThreads::window);
        QTest::newRow("decrypting away from the window") << false << static_cast<int>(FailingThreads::others);
    }
    void outOfMemoryIsReported() {
        QFETCH(bool, whileChoosing);
        QFETCH(int, failing);
        windowThread = std::this_thread::get_id();
        std::string plain;
        // Each line is 62 bytes, and lines are added until the text is at least 8,388,608 bytes,
        // twice kFailingSize, so the read, the copy and the decryption each need a buffer past the
        // limit.
        while (plain.size() < 2 * kFailingSize)
            plain += "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567\r\n";
        const QString path = writeLinkFile(encrypted(plain, kPassword));
        open();
        resultBox()->setPlainText(QStringLiteral("旧文本"));
        Message shown;
        if (whileChoosing) {
            // Armed only after the handlers are queued and just before the click, so reading the
            // chosen file is the step that fails.
            expectModals({[path](QWidget& modal) { acceptFileDialog(modal, path); }, noteMessage(shown)});
            failingThreads = static_cast<FailingThreads>(failing);
            QTest::mouseClick(control<QPushButton>("按钮1"), Qt::LeftButton);
        } else {
            // Here the file is chosen unarmed, so the read succeeds and only the copy or the
            // worker's decryption can hit the limit.
            choose(path);
            expectModals({noteMessage(shown)});
            failingThreads = static_cast<FailingThreads>(failing);
            decryptWith(QString::fromStdString(kPassword));
        }
        QTRY_COMPARE(shown.seen.text, QStringLiteral("内存不足，无法解密。"));
        // Disarmed as soon as the message is seen, so the remaining checks run with normal
        // allocation.
        failingThreads = FailingThreads::none;
        QCOMPARE(shown.seen.caption, QStringLiteral("信息："));
        QVERIFY(shown.plain);
        QVERIFY(!slot_->decrypting());
        QCOMPARE(resultBox()->toPlainText(), QStringLiteral("旧文本"));
        if (whileChoosing) {
            // A failed read leaves neither a path in the box nor bytes in the fixture's string.
            QCOMPARE(pathBox()->text(), QString());
            QVERIFY(cipherFileBytes_.empty());
        }
    }

    void copyAllFromThePopUpMenu_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("typed by the user") << QStringLiteral("手写的 text");
        QTest::newRow("empty box") << QString();
    }
    void copyAllFromThePopUpMenu() {
        QFETCH(QString, typed);
        open();
        typeText(resultBox(), typed);
        // A different clipboard text first, so the empty-box row proves the copy really wrote an
        // empty text.
        QGuiApplication::clipboard()->setText(QStringLiteral("之前的内容"));

        // The menu as it pops up; then its only item is clicked.
        QString title;
        QPoint menuAt;
        QStringList items;
        Message shown;
        expectModals({[&](QWidget& popup) {
                          auto* menu = qobject_cast<QMenu*>(&popup);
                          if (!menu) return rejectDialog(popup);
                          title = menu->title();
                          menuAt = menu->pos();
                          for (const QAction* action : menu->actions()) items << action->text();
                          const QRect first = menu->actionGeometry(menu->actions().constFirst());
                          QTest::mouseClick(menu, Qt::LeftButton, {}, first.center());
                      },
                      noteMessage(shown)});
        const QPoint at(40, 30);
        // The event goes straight to the viewport with the global point, and the menu must pop up
        // exactly there.
        QContextMenuEvent press(QContextMenuEvent::Mouse, at, resultBox()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(resultBox()->viewport(), &press);
        QTRY_COMPARE(shown.seen.text, QStringLiteral("复制完成！"));

        QCOMPARE(title, QStringLiteral("复制"));
        QCOMPARE(menuAt, resultBox()->viewport()->mapToGlobal(at));
        QCOMPARE(items, QStringList{QStringLiteral("复制全部")});
        QCOMPARE(shown.seen.caption, QStringLiteral("信息："));
        QVERIFY(shown.plain);
        QCOMPARE(QGuiApplication::clipboard()->text(), typed);
    }

    void copyAllTakesTheDecryptedText() {
        open();
        choose(writeLinkFile(encrypted(exportText(), kPassword)));
        decryptWith(QString::fromStdString(kPassword));
        Message shown;
        expectModals({noteMessage(shown)});
        // The menu is found as the window's child by object name and its first action is triggered
        // without opening it.
        slot_->findChild<QMenu*>(QStringLiteral("复制"))->actions().constFirst()->trigger();
        QCOMPARE(shown.seen.text, QStringLiteral("复制完成！"));
        // The exported file's CR LF line ends, which the box itself does not keep.
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(utf8FromGb18030(exportText()).value()));
    }

    // What 复制全部 puts on the clipboard.
    QString copiedByTheMenu() {
        Message shown;
        expectModals({noteMessage(shown)});
        slot_->findChild<QMenu*>(QStringLiteral("复制"))->actions().constFirst()->trigger();
        // A warning, not a failure, because this helper returns a value; a failed copy still shows
        // as a wrong clipboard text in the caller.
        if (shown.seen.text != QStringLiteral("复制完成！")) qWarning("the copy failed");
        return QGuiApplication::clipboard()->text();
    }

    // Texts of any shape go into blocks of a bounded length, so that the box lays each of them
    // out quickly, and the copy gives the text back as it was decrypted, every line break as the
    // text's first CR LF, LF or CR (LF when it has none).
    void textsOfAnyShapeAreHeldInShortBlocks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<QString>("lineEnd");
        // The block limit is taken from the port so the rows track it; block counts in the rows
        // depend on its value.
        const auto k = static_cast<int>(QtTextEditPort::kTextBlockLimit);
        const QString crlf = QStringLiteral("\r\n");
        QTest::newRow("short lines") << QString::fromStdString(utf8FromGb18030(exportText()).value()) << 1 << crlf;
        QTest::newRow("short lines ending in LF") << QStringLiteral("一\n二\n") << 1 << "\n";
        QTest::newRow("short lines ending in CR") << QStringLiteral("一\r二\r") << 1 << "\r";
        QTest::newRow("one line of 10,000 characters") << QString(10'000, u'磁') << 3 << "\n";
        QTest::newRow("a line of exactly one block") << QString(k, u'a') + "\r\nnext" << 2 << crlf;
        QTest::newRow("a line and its break fill a block") << QString(k - 1, u'a') + "\r\nnext" << 2 << crlf;
        QTest::newRow("LF lines across blocks") << QString(k - 1, u'a') + "\nnext\n" + QString(k, u'b') << 3 << "\n";
        QTest::newRow("four-byte characters across a cut") << "x" + QStringLiteral("😀").repeated(6'000) << 3 << "\n";
        QTest::newRow("100,000 empty lines") << crlf.repeated(100'000) << 25 << crlf;
        QTest::newRow("a long line between short ones") << "first\r\n" + QString(9'000, u'b') + "\r\nlast\r\n"
                                                        << 4 << crlf;
        QTest::newRow("lone CR and LF") << QStringLiteral("a\rb\nc\r\n") << 1 << "\r";
        QTest::newRow("U+2029 and the toolkit's frame marks break lines too")
            << QStringLiteral("a\u2029b\uFDD0c\uFDD1d\r\n") + QString(5'000, u'e') << 3 << crlf;
        QTest::newRow("non-breaking space kept") << QStringLiteral("a\u00A0b") << 1 << "\n";
    }
    void textsOfAnyShapeAreHeldInShortBlocks() {
        QFETCH(QString, text);
        QFETCH(int, blocks);
        QFETCH(QString, lineEnd);
        open();
        choose(writeLinkFile(encrypted(gb18030FromUtf8(text.toStdString()).value(), kPassword)));
        decryptWith(QString::fromStdString(kPassword));
        const QTextDocument& document = *resultBox()->document();
        QCOMPARE(document.blockCount(), blocks);
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            // A block's length counts its separator, hence the minus one.
            QVERIFY(block.length() - 1 <= QtTextEditPort::kTextBlockLimit);
            // A block never ends on the first half of a surrogate pair, so a four-byte character
            // is never split between blocks.
            QVERIFY(block.text().isEmpty() || !block.text().back().isHighSurrogate());
        }
        QString expected = text;
        // CR LF is merged first; replacing lone CR before it would turn each CR LF into two
        // breaks.
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        for (const char16_t lineBreak : {u'\r', u'\u2029', u'\uFDD0', u'\uFDD1'}) expected.replace(lineBreak, u'\n');
        // For "a\rb\nc\r\n" with CR first: the normalised text is "a\nb\nc\n", and then it becomes
        // "a\rb\rc\r".
        expected.replace(u'\n', lineEnd);
        QCOMPARE(copiedByTheMenu(), expected);
    }

    // Where a long line goes on in the next block, Enter starts a new line and Backspace at the
    // start of that block takes nothing from the text.
    void editingALongLine() {
        const QString line = QString(5'000, u'a') + QString(5'000, u'b');
        open();
        choose(writeLinkFile(encrypted(line.toStdString(), kPassword)));
        decryptWith(QString::fromStdString(kPassword));
        QPlainTextEdit& box = *resultBox();
        // A 10,000-character line spans more than one block, so block 1 starts mid-line; Backspace
        // there must leave the text as it was.
        QTextCursor cursor(box.document()->findBlockByNumber(1));
        box.setTextCursor(cursor);
        QTest::keyClick(&box, Qt::Key_Backspace);
        QCOMPARE(copiedByTheMenu(), line);

        cursor.setPosition(5'000);
        box.setTextCursor(cursor);
        QTest::keyClick(&box, Qt::Key_Return);
        // The decrypted text has no line break of its own, so the one Return adds comes back as
        // LF.
        QCOMPARE(copiedByTheMenu(), line.left(5'000) + u'\n' + line.mid(5'000));
    }

    // Typing is undone as in any text box; the decrypted text itself is not an edit to undo.
    void typingIsUndone() {
        open();
        choose(writeLinkFile(encrypted(exportText(), kPassword)));
        decryptWith(QString::fromStdString(kPassword));
        QPlainTextEdit& box = *resultBox();
        // Filling the box with the decrypted text leaves nothing to undo, so Ctrl+Z below only
        // removes the typing.
        QVERIFY(!box.document()->isUndoAvailable());
        box.moveCursor(QTextCursor::End);
        QTest::keyClicks(&box, QStringLiteral("typed"));
        QCOMPARE(copiedByTheMenu().split(QStringLiteral("\r\n")).constLast(), QStringLiteral("typed"));
        QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(copiedByTheMenu().split(QStringLiteral("\r\n")), shownExportLines());
        // A line the user starts ends as the text's own lines do.
        box.moveCursor(QTextCursor::Start);
        QTest::keyClick(&box, Qt::Key_Return);
        // The export's first break is CR LF, so the new line at the start ends with CR LF too.
        QCOMPARE(copiedByTheMenu().split(QStringLiteral("\r\n")), QStringList{QString()} << shownExportLines());
    }

    // The text is made away from the window: a second click replaces a text still being made, and
    // the window may close meanwhile.
    void decryptingWhileATextIsBeingMade() {
        const std::string plain = gb("[名称]magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567\r\n");
        std::string many;
        while (many.size() < (std::size_t{8} << 20)) many += plain;
        open();
        choose(writeLinkFile(encrypted(many, kPassword)));
        typeText(passwordBox(), QStringLiteral("别的密码"));
        QTest::mouseClick(control<QPushButton>("按钮2"), Qt::LeftButton);
        QVERIFY(slot_->decrypting());
        // The second click, with the right password, runs while the first text is still being
        // made; the copy shows the later result won.
        decryptWith(QString::fromStdString(kPassword));
        QCOMPARE(copiedByTheMenu(), QString::fromStdString(utf8FromGb18030(many).value()));

        QTest::mouseClick(control<QPushButton>("按钮2"), Qt::LeftButton);
        QVERIFY(slot_->decrypting());
        // Escape while the worker still runs must close and delete the window without waiting for
        // the text.
        QTest::keyClick(slot_, Qt::Key_Escape);
        QTRY_VERIFY(slot_.isNull());
    }

    void cancellingRereadsTheChosenFile() {
        const QString path = writeLinkFile(encrypted(gb("第一版\r\n"), kPassword));
        open();
        choose(path);
        // The user's edit of the path box does not change which file the window holds.
        pathBox()->setText(QStringLiteral("用户改过的路径"));
        writeLinkFile(encrypted(gb("第二版\r\n"), kPassword));

        // Cancel brings back the chosen path and reads that file again, so its newer contents are
        // decrypted.
        const SeenDialog seen = choose(QString());
        QCOMPARE(seen.offered, QStringList{path});
        QCOMPARE(pathBox()->text(), path);
        decryptWith(QString::fromStdString(kPassword));
        // The trailing CR LF leaves an empty last line.
        QCOMPARE(lines(*resultBox()), (QStringList{"第二版", ""}));
    }

    void reopeningEmptiesTheBoxesButKeepsTheBytes() {
        const std::string fileBytes = encrypted(exportText(), kPassword);
        open();
        choose(writeLinkFile(fileBytes));
        decryptWith(QString::fromStdString(kPassword));
        QTest::keyClick(slot_, Qt::Key_Escape);
        QTRY_VERIFY(slot_.isNull());
        // Closing the window does not clear the fixture's string, which now outlives it.
        QVERIFY(cipherFileBytes_ == fileBytes);

        open();
        QCOMPARE(pathBox()->text(), QString());
        QCOMPARE(passwordBox()->text(), QString());
        QCOMPARE(resultBox()->toPlainText(), QString());
        // The new window's dialog starts without a file name: cancelling it changes nothing.
        QCOMPARE(choose(QString()).offered, QStringList());
        QCOMPARE(pathBox()->text(), QString());
        QVERIFY(cipherFileBytes_ == fileBytes);
        // With no new choice, decrypting uses the bytes kept from the closed window.
        decryptWith(QString::fromStdString(kPassword));
        QCOMPARE(lines(*resultBox()), shownExportLines());
    }

    void openerKeepsOneWindowAndBringsItToTheFront() {
        open();
        DecryptionWindow* first = slot_;
        QTest::keyClicks(passwordBox(), QStringLiteral("abc"));
        first->showMinimized();
        QWidget other;
        other.show();
        other.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &other);

        // A call with a live window reuses it: restored from minimized, shown and activated, with
        // the typed password still there.
        showDecryptionWindow(slot_, cipherFileBytes_);
        QCOMPARE(slot_.data(), first);
        QVERIFY(!first->isMinimized());
        QVERIFY(first->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), first);
        QCOMPARE(passwordBox()->text(), QStringLiteral("abc"));
        const auto windows = QApplication::topLevelWidgets();
        // Exactly one decryption window exists after the second call.
        QCOMPARE(std::count_if(windows.begin(), windows.end(),
                               [](QWidget* w) { return qobject_cast<DecryptionWindow*>(w); }),
                 1);
    }

    void escapeCloses_data() {
        QTest::addColumn<QString>("focus");
        // Includes the multi-line box and a button, so Escape must close the window from each of
        // them.
        for (const char* name : {"编辑框1", "编辑框3", "编辑框2", "按钮1"})
            QTest::newRow(name) << QString::fromUtf8(name);
    }
    void escapeCloses() {
        QFETCH(QString, focus);
        open();
        QWidget* widget = slot_->findChild<QWidget*>(focus);
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_Escape);
        QTRY_VERIFY(slot_.isNull());
    }
};

// Runs every private slot, calling init before and cleanup after each; the moc include below is
// needed because Q_OBJECT classes sit in this .cpp file.
QTEST_MAIN(DecryptionWindowTest)
#include "decryption_window_test.moc"

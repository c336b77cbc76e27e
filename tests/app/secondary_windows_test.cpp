// The help and decryption windows opened through the main window's own controls: the help box of
// the title strip and 解密按钮. One window of each kind, without owner, brought back to the front;
// and a link file exported by the main window read back in the decryption window.

#include "support/gui_fixture.h"
#include "support/test_support.h"

#include "app/title_strip.h"
#include "support/modal_answerer.h"
#include "text/text_encoding.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

using testing_support::TempDir;

namespace {

enum class Kind { Help, Decryption };

// Opens the window the way the user does.
void openThroughMainWindow(TestProgram& program, Kind kind) {
    if (kind == Kind::Help) {
        TitleStrip& strip = *program.controls().strip;
        QTest::mouseClick(&strip, Qt::LeftButton, {}, {strip.width() - 55, 20});
    } else {
        QTest::mouseClick(program.controls().decryptButton, Qt::LeftButton);
    }
}

QWidget* openWindow(const TestProgram& program, Kind kind) {
    return kind == Kind::Help ? static_cast<QWidget*>(program.windows.helpWindow())
                              : static_cast<QWidget*>(program.windows.decryptionWindow());
}

// An editable box of the window whose text a second opening must keep.
QWidget* keptBox(QWidget& window, Kind kind) {
    return kind == Kind::Help ? static_cast<QWidget*>(window.findChild<QPlainTextEdit*>(QStringLiteral("编辑框1")))
                              : static_cast<QWidget*>(window.findChild<QLineEdit*>(QStringLiteral("编辑框3")));
}

QString textOf(QWidget* box) {
    if (const auto* line = qobject_cast<QLineEdit*>(box)) return line->text();
    if (const auto* text = qobject_cast<QPlainTextEdit*>(box)) return text->toPlainText();
    return {};
}

// Fills the link table by a batch over two torrents.
void convertTwo(TestProgram& program, const TempDir& dir) {
    dir.write("two/1.torrent", torrentBytes("第一部 电影", 1));
    dir.write("two/2.torrent", torrentBytes("second", 2));
    const QString folder = QString::fromStdString((dir.path() / "two").string());
    ModalAnswerer answerer;
    answerer.expect([](QWidget& box) { acceptMessageBox(box); });
    answerer.expect([folder](QWidget& browser) { acceptFileDialog(browser, folder); });
    answerer.expect([](QWidget& box) { acceptMessageBox(box); });
    program.controls().batchButton->click();
}

}  // namespace

Q_DECLARE_METATYPE(Kind)

class SecondaryWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        for (QWidget* window : QApplication::topLevelWidgets()) window->close();
    }

    void windowsOpenFromTheMainWindow_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("control");  // one control and its place
        QTest::addColumn<QRect>("place");
        QTest::newRow("help box") << Kind::Help << "使用帮助" << QSize(519, 359) << "树型框1" << QRect(8, 8, 144, 312);
        QTest::newRow("解密按钮") << Kind::Decryption << "翎川BT转换器解密窗口" << QSize(761, 398) << "编辑框2"
                                  << QRect(0, 32, 752, 328);
    }
    void windowsOpenFromTheMainWindow() {
        QFETCH(Kind, kind);
        QFETCH(QString, caption);
        QFETCH(QSize, size);
        QFETCH(QString, control);
        QFETCH(QRect, place);
        TestProgram program;
        QVERIFY(!openWindow(program, kind));
        openThroughMainWindow(program, kind);
        QPointer<QWidget> window = openWindow(program, kind);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->windowTitle(), caption);
        QTRY_COMPARE(window->frameGeometry().size(), size);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(window->pos(), QPoint((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2));
        QVERIFY(window->isWindow());
        QCOMPARE(window->parentWidget(), nullptr);
        const QWidget* shown = window->findChild<QWidget*>(control);
        QVERIFY(shown);
        QCOMPARE(shown->geometry(), place);
        // Not modal: the main window goes on taking input.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(program.window().isEnabled());

        // Again, with the window minimised behind the main window: the same one comes back as it was.
        QWidget* box = keptBox(*window, kind);
        QVERIFY(box);
        box->setFocus();
        typeText(*box, QStringLiteral("保留的文字"));
        const QString kept = textOf(box);
        QVERIFY(kept.contains(QStringLiteral("保留的文字")));
        window->showMinimized();
        program.window().activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &program.window());
        openThroughMainWindow(program, kind);
        QCOMPARE(openWindow(program, kind), window.data());
        QVERIFY(window->isVisible());
        QVERIFY(!window->isMinimized());
        QTRY_COMPARE(QApplication::activeWindow(), window.data());
        QCOMPARE(textOf(box), kept);
        const auto windows = QApplication::topLevelWidgets();
        QCOMPARE(std::count_if(windows.begin(), windows.end(),
                               [&window](const QWidget* w) { return w->metaObject() == window->metaObject(); }),
                 1);

        // Closed, it is gone; the next opening is a new window.
        window->close();
        QTRY_VERIFY(window.isNull());
        QCOMPARE(openWindow(program, kind), nullptr);
        openThroughMainWindow(program, kind);
        QVERIFY(openWindow(program, kind));
        QCOMPARE(textOf(keptBox(*openWindow(program, kind), kind)).contains(QStringLiteral("保留的文字")), false);
    }

    // An encrypted export of the main window, read back in the decryption window: the text is the
    // export's, line for line; the chosen bytes outlive the window.
    void decryptsAnExportOfTheMainWindow() {
        TestProgram program;
        TempDir dir;
        convertTwo(program, dir);
        const MainWindow::Controls& c = program.controls();
        QTest::mouseClick(c.namesCheckBox, Qt::LeftButton, {}, {5, 8});
        QTest::mouseClick(c.encryptCheckBox, Qt::LeftButton, {}, {5, 8});
        c.passwordEdit->setFocus();
        QTRY_VERIFY(!c.passwordEdit->isReadOnly());
        const QString password = QStringLiteral("解密 口令");
        typeText(*c.passwordEdit, password);
        c.linkTable->selectRow(0);
        const QString path = QString::fromStdString((dir.path() / "links.txt").string());
        {
            ModalAnswerer answerer;
            answerer.expect([](QWidget& menu) { chooseMenuItem(menu, QStringLiteral("导出全部链接到文件")); });
            answerer.expect([path](QWidget& dialog) { acceptFileDialog(dialog, path); });
            answerer.expect([](QWidget& box) { acceptMessageBox(box); });
            program.window().showLinkMenu(c.linkTable->viewport()->mapToGlobal(QPoint(10, 10)));
            QCOMPARE(answerer.pending(), 0u);
        }
        const std::string fileBytes = testing_support::readFile(path.toStdString());
        const ResultTable& links = program.window().tables().links;
        std::string plain;
        for (int row = 0; row < links.rowCount(); ++row)
            plain += "[" + links.cell(row, 1) + "]" + links.cell(row, 2) + "\r\n";
        QVERIFY(fileBytes.size() == plain.size() && fileBytes != plain);
        const QStringList exportLines =
            QString::fromStdString(utf8FromGb18030(plain).value()).split(QStringLiteral("\r\n"));
        QCOMPARE(exportLines.size(), 3);

        openThroughMainWindow(program, Kind::Decryption);
        QPointer<DecryptionWindow> window = program.windows.decryptionWindow();
        QVERIFY(window);
        auto decrypt = [&window, &password] {
            auto* box = window->findChild<QLineEdit*>(QStringLiteral("编辑框3"));
            box->setFocus();
            typeText(*box, password);
            QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("按钮2")), Qt::LeftButton);
            // The text is made on a thread of its own.
            if (!QTest::qWaitFor([&window] { return !window->decrypting(); })) qWarning("no decrypted text");
            return window->findChild<QPlainTextEdit*>(QStringLiteral("编辑框2"))->toPlainText().split(u'\n');
        };
        {
            ModalAnswerer answerer;
            answerer.expect([path](QWidget& dialog) { acceptFileDialog(dialog, path); });
            QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("按钮1")), Qt::LeftButton);
            QCOMPARE(answerer.pending(), 0u);
        }
        QVERIFY(program.state.cipherFileBytes == fileBytes);
        QCOMPARE(decrypt(), exportLines);

        // Closed and opened again by the button: the bytes chosen before are decrypted again.
        window->close();
        QTRY_VERIFY(window.isNull());
        QVERIFY(program.state.cipherFileBytes == fileBytes);
        openThroughMainWindow(program, Kind::Decryption);
        window = program.windows.decryptionWindow();
        QVERIFY(window);
        QCOMPARE(window->findChild<QLineEdit*>(QStringLiteral("编辑框1"))->text(), QString());
        QCOMPARE(decrypt(), exportLines);
    }

    // A window still open when its opener goes is closed with it, before the state it uses.
    void openWindowsCloseWithTheirOpener() {
        QPointer<QWidget> help;
        QPointer<QWidget> decryption;
        {
            TestProgram program;
            openThroughMainWindow(program, Kind::Help);
            openThroughMainWindow(program, Kind::Decryption);
            help = openWindow(program, Kind::Help);
            decryption = openWindow(program, Kind::Decryption);
            QVERIFY(help && decryption);
        }
        QVERIFY(help.isNull());
        QVERIFY(decryption.isNull());
    }
};

QTEST_MAIN(SecondaryWindowsTest)
#include "secondary_windows_test.moc"

// The two conversion commands end to end through the real buttons, dialogs, message boxes,
// labels and tables; the window stays alive during a long batch, Escape stops it, and no second
// conversion starts while one runs.

#include "support/gui_fixture.h"
#include "support/test_support.h"

#include "support/fake_ports.h"
#include "support/modal_answerer.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <optional>
#include <set>

using testing_support::TempDir;

namespace {

const QString kSlowNotice = QStringLiteral("如果种子较多，或文件夹文件较多，搜索时间可能会减慢。请耐心等待一小会！");
const QString kFolderPrompt = QStringLiteral("请选择BT文件搜在的磁盘或文件夹。软件会自动搜索并转换所有BT文件！");
const QString kPrefix = QStringLiteral("magnet:?xt=urn:btih:");

QString fixturePath(const char* name) { return QString::fromStdString(testing_support::fixture(name).string()); }

bool isMagnetLink(const QString& link) {
    static const QRegularExpression pattern(QStringLiteral("^magnet:\\?xt=urn:btih:[0-9a-f]{40}$"));
    return pattern.match(link).hasMatch();
}

int rows(const QTableView& view) { return view.model()->rowCount(); }

// A tree of `count` tiny torrents in folders of 100.
QString torrentTree(const TempDir& dir, int count) {
    for (int i = 0; i < count; ++i)
        dir.write("tree/f" + std::to_string(i / 100) + "/t" + std::to_string(i) + ".torrent",
                  torrentBytes("n" + std::to_string(i), i));
    return QString::fromStdString((dir.path() / "tree").string());
}

// Exports the link table through the menu of a right click on its first row to `target`, and
// gives the file's bytes.
std::string exportThroughTheMenu(TestProgram& program, ModalAnswerer& answerer, const QString& target) {
    QTableView& links = *program.controls().linkTable;
    answerer.expect([](QWidget& widget) {
        auto* menu = qobject_cast<QMenu*>(&widget);
        if (!menu) return rejectDialog(widget);
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("导出全部链接到文件")) menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    answerer.expect([target](QWidget& dialog) { acceptFileDialog(dialog, target); });
    answerer.expect([](QWidget& box) { acceptMessageBox(box); });
    const QPoint row = links.visualRect(links.model()->index(0, 2)).center();
    QTest::mouseClick(program.window().windowHandle(), Qt::RightButton, {},
                      links.viewport()->mapTo(&program.window(), row));
    if (answerer.pending() != 0) qWarning("the export was not answered in full");
    return testing_support::readFile(target.toStdString());
}

// Answers the notice and the folder browser of a batch with `folder`.
void answerBatchStart(ModalAnswerer& answerer, const QString& folder) {
    answerer.expect([](QWidget& box) { acceptMessageBox(box); });
    answerer.expect([folder](QWidget& browser) { acceptFileDialog(browser, folder); });
}

}  // namespace

class ConversionCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void singleConversionRemembersTheFile() {
        TestProgram program;
        const MainWindow::Controls& c = program.controls();
        ModalAnswerer answerer;

        // First click, then Cancel: nothing.
        QStringList filters;
        answerer.expect([&filters](QWidget& dialog) {
            if (const auto* files = qobject_cast<QFileDialog*>(&dialog);
                files && files->acceptMode() == QFileDialog::AcceptOpen)
                filters = files->nameFilters();
            rejectDialog(dialog);
        });
        c.singleButton->click();
        QCOMPARE(answerer.pending(), 0u);
        QCOMPARE(filters, QStringList{QStringLiteral("种子文件(*.torrent) (*.torrent)")});
        QCOMPARE(rows(*c.sourceList), 0);
        QCOMPARE(rows(*c.linkTable), 0);

        const QString path = fixturePath("mktorrent_single.torrent");
        answerer.expect([path](QWidget& dialog) { acceptFileDialog(dialog, path); });
        c.singleButton->click();
        QCOMPARE(rows(*c.sourceList), 1);
        QCOMPARE(rows(*c.linkTable), 1);
        QCOMPARE(cellText(*c.sourceList, 0, 0), path);
        QCOMPARE(cellText(*c.linkTable, 0, 0), path);
        const QString link = cellText(*c.linkTable, 0, 2);
        QVERIFY2(isMagnetLink(link), qPrintable(link));
        QVERIFY(!cellText(*c.linkTable, 0, 1).isEmpty());

        // Again, then Cancel: the dialog offers the file chosen last, which is converted again.
        QString offered;
        answerer.expect([&offered](QWidget& dialog) {
            if (const auto* files = qobject_cast<QFileDialog*>(&dialog)) offered = files->selectedFiles().value(0);
            rejectDialog(dialog);
        });
        c.singleButton->click();
        QCOMPARE(offered, path);
        QCOMPARE(rows(*c.sourceList), 1);
        QCOMPARE(rows(*c.linkTable), 1);
        QCOMPARE(cellText(*c.linkTable, 0, 2), link);
        QVERIFY(c.folderLabel->text().isEmpty());  // the single conversion leaves the labels alone
    }

    // The window's commands use the dialogs and message boxes it is given: no real dialog opens.
    void batchConversionThroughHandedInDialogs() {
        TempDir dir;
        const QString tree = torrentTree(dir, 3);
        fakes::CallLog log;
        fakes::FakeFileDialog openDialog(&log), saveDialog(&log);
        fakes::FakeFolderBrowser folderBrowser(&log);
        fakes::FakeMessages messages(&log);
        fakes::FakeClipboard clipboard;
        folderBrowser.answers.push_back(tree.toStdString());
        TestProgram program(MainWindow::Dialogs{openDialog, saveDialog, folderBrowser, messages, clipboard});
        const MainWindow::Controls& c = program.controls();

        c.batchButton->click();
        QCOMPARE(rows(*c.linkTable), 3);
        QVERIFY(isMagnetLink(cellText(*c.linkTable, 0, 2)));
        QCOMPARE(messages.shown.size(), 2u);  // the notice before the walk, the report after it
        QCOMPARE(QString::fromStdString(messages.shown[0].text), kSlowNotice);
        QCOMPARE(QString::fromStdString(log[1]), QStringLiteral("browse: ") + kFolderPrompt);
        QCOMPARE(openDialog.runs, 0);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // Whatever is not a torrent gives no row and no link anywhere; the user is told why.
    void filesThatAreNoTorrentsGiveNoLinks() {
        TestProgram program;
        const MainWindow::Controls& c = program.controls();
        TempDir dir;
        dir.write("mixed/1 good.torrent", torrentBytes("good", 1));
        dir.write("mixed/2 text.torrent", "just some text");
        dir.write("mixed/3 empty.torrent", "");
        dir.write("mixed/4 no info.torrent", "d8:announce16:http://t/announce7:comment2:hie");
        dir.write("mixed/5 good.torrent", torrentBytes("also good", 2));
        const QString folder = QString::fromStdString((dir.path() / "mixed").string());
        const QString bad[] = {folder + QStringLiteral("/2 text.torrent"), folder + QStringLiteral("/3 empty.torrent"),
                               folder + QStringLiteral("/4 no info.torrent")};
        const QString reasons[] = {QStringLiteral("不是BT种子格式"), QStringLiteral("文件为空"),
                                   QStringLiteral("缺少种子信息（info）")};

        ModalAnswerer answerer;
        for (int i = 0; i < 3; ++i) {
            MessageSeen message;
            answerer.expect([path = bad[i]](QWidget& dialog) { acceptFileDialog(dialog, path); });
            answerer.expect([&message](QWidget& box) { message = acceptMessageBox(box); });
            c.singleButton->click();
            QCOMPARE(answerer.pending(), 0u);
            QCOMPARE(message.text, QStringLiteral("无法转换，这不是有效的BT种子文件：\r\n") + bad[i] +
                                       QStringLiteral("\r\n") + reasons[i]);
            QCOMPARE(message.caption, QStringLiteral("信息："));
            QCOMPARE(rows(*c.sourceList), 0);
            QCOMPARE(rows(*c.linkTable), 0);
        }

        std::vector<MessageSeen> messages;
        answerBatchStart(answerer, folder);
        answerer.expect([&messages](QWidget& box) { messages.push_back(acceptMessageBox(box)); });
        c.batchButton->click();
        QCOMPARE(answerer.pending(), 0u);
        QCOMPARE(messages.size(), 1u);
        // Each skipped file under its reason, as the single conversion names it.
        QString skipped;
        for (int i = 0; i < 3; ++i) skipped += QStringLiteral("\r\n%1（1 个）：\r\n%2").arg(reasons[i], bad[i]);
        QCOMPARE(messages[0].text,
                 folder + QStringLiteral("\r\n  路径下的所有BT文件转换完毕 \r\n其中 3 个文件已跳过：") + skipped);
        QCOMPARE(messages[0].caption, QStringLiteral("转换结束"));
        // Row i of both tables is the same file; only the torrents have rows.
        QCOMPARE(rows(*c.sourceList), 2);
        QCOMPARE(rows(*c.linkTable), 2);
        QCOMPARE(cellText(*c.sourceList, 1, 0), folder + QStringLiteral("/5 good.torrent"));
        QCOMPARE(cellText(*c.linkTable, 1, 0), folder + QStringLiteral("/5 good.torrent"));

        // The export holds the two links, nothing bare, nothing info-less.
        const QString target = QString::fromStdString((dir.path() / "links.txt").string());
        const std::string exported = exportThroughTheMenu(program, answerer, target);
        const ResultTable& table = program.window().tables().links;
        QCOMPARE(exported, table.cell(0, 2) + "\r\n" + table.cell(1, 2) + "\r\n");
        QVERIFY(isMagnetLink(QString::fromStdString(table.cell(0, 2))));
        QVERIFY(isMagnetLink(QString::fromStdString(table.cell(1, 2))));
        QVERIFY(exported.find("600ccd1b71569232d01d110bc63e906beab04d8c") == std::string::npos);
    }

    // The single conversion writes a Chinese name into a named export as GB18030, like the batch.
    void singleConversionThenNamedExport() {
        TestProgram program;
        const MainWindow::Controls& c = program.controls();
        TempDir dir;
        ModalAnswerer answerer;
        const QString path = fixturePath("mktorrent_chinese.torrent");
        answerer.expect([path](QWidget& dialog) { acceptFileDialog(dialog, path); });
        c.singleButton->click();
        QCOMPARE(rows(*c.linkTable), 1);
        QCOMPARE(cellText(*c.linkTable, 0, 1), QStringLiteral("测试种子 中文名"));

        QTest::mouseClick(c.namesCheckBox, Qt::LeftButton, {}, {5, 8});
        QVERIFY(c.namesCheckBox->isChecked());
        const std::string exported =
            exportThroughTheMenu(program, answerer, QString::fromStdString((dir.path() / "named.txt").string()));
        QCOMPARE(exported, std::string("[\xB2\xE2\xCA\xD4\xD6\xD6\xD7\xD3 \xD6\xD0\xCE\xC4\xC3\xFB]"
                                       "magnet:?xt=urn:btih:4f42decc67a2a9cbfcbfd464e6b0df5b64343d9a\r\n"));
    }

    void batchConversionOfATree() {
        TestProgram program;
        const MainWindow::Controls& c = program.controls();
        TempDir dir;
        dir.write("root/a.torrent", torrentBytes("中文名"));
        dir.write("root/sub/b.torrent", torrentBytes("plain", 1));
        dir.write("root/.cache/hidden.torrent", torrentBytes("hidden", 2));
        dir.write("root/notes.txt", "not a torrent");
        const QString root = QString::fromStdString((dir.path() / "root").string());

        ModalAnswerer answerer;
        std::vector<MessageSeen> messages;
        QString browserTitle;
        answerer.expect([&messages](QWidget& box) { messages.push_back(acceptMessageBox(box)); });
        answerer.expect([&browserTitle, root](QWidget& browser) {
            browserTitle = browser.windowTitle();
            acceptFileDialog(browser, root);
        });
        answerer.expect([&messages](QWidget& box) { messages.push_back(acceptMessageBox(box)); });
        c.batchButton->click();

        QCOMPARE(answerer.pending(), 0u);
        QCOMPARE(browserTitle, kFolderPrompt);
        QCOMPARE(messages.size(), 2u);
        QCOMPARE(messages[0].text, kSlowNotice);
        QCOMPARE(messages[0].caption, QStringLiteral("信息："));
        QCOMPARE(messages[1].text, root + QStringLiteral("\r\n  路径下的所有BT文件转换完毕 "));
        QCOMPARE(messages[1].caption, QStringLiteral("转换结束"));
        QCOMPARE(c.folderLabel->text(), root + QStringLiteral("  路径下的所有目录搜索完毕 "));
        QCOMPARE(c.fileLabel->text(), root + QStringLiteral("  路径下的所有BT文件转换完毕 "));
        QCOMPARE(program.state.searchRootPath, root.toStdString());

        // Torrent files of a folder first, then its sub-folders; dot folders left out.
        QCOMPARE(rows(*c.sourceList), 2);
        QCOMPARE(rows(*c.linkTable), 2);
        QCOMPARE(cellText(*c.sourceList, 0, 0), root + QStringLiteral("/a.torrent"));
        QCOMPARE(cellText(*c.linkTable, 1, 0), root + QStringLiteral("/sub/b.torrent"));
        // The name is held as GB18030 and shown decoded.
        QCOMPARE(cellText(*c.linkTable, 0, 1), QStringLiteral("中文名"));
        QCOMPARE(program.window().tables().links.cell(0, 1), std::string("\xD6\xD0\xCE\xC4\xC3\xFB"));
        QCOMPARE(cellText(*c.linkTable, 1, 1), QStringLiteral("plain"));
        QVERIFY(isMagnetLink(cellText(*c.linkTable, 0, 2)));
        QVERIFY(cellText(*c.linkTable, 0, 2) != cellText(*c.linkTable, 1, 2));
    }

    void cancelledBatchLeavesTheTablesEmpty() {
        TestProgram program;
        const MainWindow::Controls& c = program.controls();
        ModalAnswerer answerer;
        answerer.expect([](QWidget& dialog) { acceptFileDialog(dialog, fixturePath("mktorrent_single.torrent")); });
        c.singleButton->click();
        QCOMPARE(rows(*c.linkTable), 1);
        c.folderLabel->setText(QStringLiteral("before"));

        answerer.expect([](QWidget& box) { acceptMessageBox(box); });
        answerer.expect([](QWidget& browser) { rejectDialog(browser); });
        bool moreMessages = false;
        answerer.expect([&moreMessages](QWidget& box) {
            moreMessages = true;
            rejectDialog(box);
        });
        c.batchButton->click();
        QTest::qWait(50);
        QVERIFY(!moreMessages);
        QCOMPARE(rows(*c.sourceList), 0);
        QCOMPARE(rows(*c.linkTable), 0);
        QCOMPARE(c.folderLabel->text(), QStringLiteral("before"));
        QVERIFY(program.state.searchRootPath.empty());
    }

    // The window keeps handling events during a long walk: a timer fires and sees the labels move.
    void batchKeepsTheWindowResponsive() {
        TestProgram program;
        const MainWindow::Controls& c = program.controls();
        TempDir dir;
        const int count = 20000;  // long enough on any machine for several rounds of events (one per 15 ms)
        const QString tree = torrentTree(dir, count);

        int ticks = 0;
        std::set<QString> fileLabels;
        QTimer watcher;
        watcher.setInterval(5);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            ++ticks;
            fileLabels.insert(c.fileLabel->text());
        });
        ModalAnswerer answerer;
        answerBatchStart(answerer, tree);
        answerer.expect([&watcher](QWidget& box) {
            watcher.stop();
            acceptMessageBox(box);
        });
        watcher.start();
        c.batchButton->click();

        QCOMPARE(rows(*c.linkTable), count);
        QVERIFY2(ticks > 1, qPrintable(QString::number(ticks)));
        // Labels seen while the walk ran, each "正在转换BT： " and a file.
        int converting = 0;
        for (const QString& text : fileLabels) converting += text.startsWith(QStringLiteral("正在转换BT： ")) ? 1 : 0;
        QVERIFY2(converting >= 2, qPrintable(QString::number(converting)));
    }

    // Escape during a batch closes the window; the walk stops at its next file, without the report.
    void escapeDuringBatchStopsTheWalk() {
        TestProgram program;
        const MainWindow::Controls& c = program.controls();
        TempDir dir;
        const int count = 3000;
        const QString tree = torrentTree(dir, count);

        ModalAnswerer answerer;
        answerBatchStart(answerer, tree);
        bool reported = false;
        answerer.expect([&reported](QWidget& box) {
            reported = true;
            acceptMessageBox(box);
        });
        QTimer escape;
        escape.setInterval(5);
        QObject::connect(&escape, &QTimer::timeout, [&] {
            if (rows(*c.linkTable) < 100) return;
            escape.stop();
            QTest::keyClick(&program.window(), Qt::Key_Escape);
        });
        escape.start();
        c.batchButton->click();

        QVERIFY(program.window().isClosing());
        QVERIFY(!program.window().isVisible());
        const int converted = rows(*c.linkTable);
        QVERIFY2(converted >= 100 && converted < count, qPrintable(QString::number(converted)));
        QCOMPARE(rows(*c.sourceList), converted);
        QTest::qWait(50);
        QVERIFY(!reported);
        QVERIFY(!c.fileLabel->text().contains(QStringLiteral("转换完毕")));
    }

    // A batch handles events while it walks. Meanwhile every way to start another conversion is
    // refused without touching the tables: the two conversion buttons are disabled (and clicks on
    // them do nothing), drops are turned away and paths handed to the window are not taken. The
    // end box names the folder this batch walked, and the buttons work again after it.
    void noSecondConversionWhileABatchRuns_data() {
        QTest::addColumn<bool>("byDrop");
        QTest::newRow("batch button") << false;
        QTest::newRow("dropped folder") << true;
    }
    void noSecondConversionWhileABatchRuns() {
        QFETCH(bool, byDrop);
        TestProgram program;
        const MainWindow::Controls& c = program.controls();
        TempDir dir;
        const int count = 3000;
        const QString tree = torrentTree(dir, count);
        dir.write("other/x.torrent", torrentBytes("x", 1));
        const QString other = QString::fromStdString((dir.path() / "other").string());

        std::optional<ModalAnswerer> answerer(std::in_place);
        if (!byDrop) answerBatchStart(*answerer, tree);
        MessageSeen end;
        answerer->expect([&end](QWidget& box) { end = acceptMessageBox(box); });
        // A second conversion let through would open boxes of its own: these turn them away and
        // are left over when none opens.
        const std::size_t spare = 6;
        for (std::size_t i = 0; i < spare; ++i) answerer->expect([](QWidget& widget) { rejectDialog(widget); });

        struct During {
            bool seen = false;
            bool singleEnabled = true;
            bool batchEnabled = true;
            bool dropTaken = true;
            bool itemsTaken = true;
            int rowsBefore = -1;
            int rowsAfter = -1;
        } during;
        QTimer attempt;
        attempt.setInterval(5);
        QObject::connect(&attempt, &QTimer::timeout, [&] {
            if (rows(*c.linkTable) < 50) return;
            attempt.stop();
            during.seen = true;
            during.singleEnabled = c.singleButton->isEnabled();
            during.batchEnabled = c.batchButton->isEnabled();
            during.rowsBefore = rows(*c.linkTable);
            QTest::mouseClick(c.batchButton, Qt::LeftButton);
            QTest::mouseClick(c.singleButton, Qt::LeftButton);
            during.dropTaken = drop(program.window(), {QUrl::fromLocalFile(other)});
            during.itemsTaken = program.window().convertItems({other}, ItemsFrom::commandLine);
            QCoreApplication::processEvents();  // where a drop's batch would start
            during.rowsAfter = rows(*c.linkTable);
        });
        attempt.start();
        if (byDrop) {
            QVERIFY(drop(program.window(), {QUrl::fromLocalFile(tree)}));
            QTRY_VERIFY_WITH_TIMEOUT(answerer->pending() <= spare, 60000);
        } else {
            c.batchButton->click();
        }

        QVERIFY(during.seen);
        QVERIFY(!during.singleEnabled);
        QVERIFY(!during.batchEnabled);
        QVERIFY(!during.dropTaken);
        QVERIFY(!during.itemsTaken);
        QVERIFY2(during.rowsAfter >= during.rowsBefore, qPrintable(QString::number(during.rowsAfter)));
        QCOMPARE(answerer->pending(), spare);
        QCOMPARE(end.text, tree + QStringLiteral("\r\n  路径下的所有BT文件转换完毕 "));
        QCOMPARE(program.state.searchRootPath, tree.toStdString());
        QCOMPARE(rows(*c.linkTable), count);
        QCOMPARE(rows(*c.sourceList), count);
        for (int row = 0; row < count; ++row)
            QVERIFY2(cellText(*c.linkTable, row, 0).startsWith(tree), qPrintable(cellText(*c.linkTable, row, 0)));
        QVERIFY(c.singleButton->isEnabled());
        QVERIFY(c.batchButton->isEnabled());

        // Afterwards a drop starts a conversion again.
        answerer.reset();
        MessageSeen next;
        ModalAnswerer again;
        again.expect([&next](QWidget& box) { next = acceptMessageBox(box); });
        QVERIFY(drop(program.window(), {QUrl::fromLocalFile(other)}));
        QTRY_COMPARE(again.pending(), 0u);
        QCOMPARE(next.text, other + QStringLiteral("\r\n  路径下的所有BT文件转换完毕 "));
        QCOMPARE(rows(*c.linkTable), 1);
    }
};

QTEST_MAIN(ConversionCommandsTest)
#include "conversion_commands_test.moc"

// The link table's pop-up menu and its commands through the real widgets: the menu's place and
// items, the clipboard, the full link, the export options and an encrypted export read back with RC4.

#include "support/gui_fixture.h"
#include "support/test_support.h"

#include "linkfile/rc4.h"
#include "support/modal_answerer.h"
#include "text/text_encoding.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <filesystem>

using testing_support::TempDir;

namespace {

const QString kCopied = QStringLiteral("链接复制成功！右键点击粘贴到需要的位置\r\n");

// Fills the tables by a batch over three torrents, one with an empty name.
void convertThree(TestProgram& program, const TempDir& dir) {
    dir.write("three/1.torrent", torrentBytes("第一", 1));
    dir.write("three/2.torrent", torrentBytes("", 2));
    dir.write("three/3.torrent", torrentBytes("third [x]", 3));
    const QString folder = QString::fromStdString((dir.path() / "three").string());
    ModalAnswerer answerer;
    answerer.expect([](QWidget& box) { acceptMessageBox(box); });
    answerer.expect([folder](QWidget& browser) { acceptFileDialog(browser, folder); });
    answerer.expect([](QWidget& box) { acceptMessageBox(box); });
    program.controls().batchButton->click();
}

// Where a right click on a row of the link table lands, in viewport coordinates: on its path, far
// enough from the screen's right edge that the menu, widened by its longest item, opens right there.
QPoint rowPoint(const QTableView& view, int row) { return view.visualRect(view.model()->index(row, 0)).center(); }

struct MenuSeen {
    QString title;
    QStringList items;
    QPoint at;
};

// Answers the menu: notes what it shows and clicks the item `choice` (none when empty).
ModalAnswerer::Handler chooseFromMenu(MenuSeen& seen, const QString& choice) {
    return [&seen, choice](QWidget& widget) {
        auto* menu = qobject_cast<QMenu*>(&widget);
        if (!menu) {
            rejectDialog(widget);
            return;
        }
        seen.title = menu->title();
        seen.at = menu->pos();
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            seen.items << (action->isSeparator() ? QStringLiteral("-") : action->text());
            if (!action->isSeparator() && action->text() == choice) chosen = action;
        }
        if (!chosen) {
            menu->close();
            return;
        }
        menu->setActiveAction(chosen);
        QTest::keyClick(menu, Qt::Key_Return);
    };
}

// A right click that goes the whole way a real one does: window, widget, context menu event.
void rightClickAt(TestProgram& program, QPoint viewportPoint) {
    QTableView& links = *program.controls().linkTable;
    const QPoint inWindow = links.viewport()->mapTo(&program.window(), viewportPoint);
    QTest::mouseClick(program.window().windowHandle(), Qt::RightButton, {}, inWindow);
}

void rightClick(TestProgram& program, int row) { rightClickAt(program, rowPoint(*program.controls().linkTable, row)); }

}  // namespace

class LinkMenuTest : public QObject {
    Q_OBJECT

private slots:
    void menuOpensOnlyWithASelectedRow() {
        TestProgram program;
        TempDir dir;
        convertThree(program, dir);
        QTableView& links = *program.controls().linkTable;

        ModalAnswerer answerer;
        MenuSeen seen;
        answerer.expect(chooseFromMenu(seen, {}));
        const QPoint belowTheRows(300, links.viewport()->height() - 5);
        rightClickAt(program, belowTheRows);
        QTest::qWait(30);
        QCOMPARE(answerer.pending(), 1u);  // no row selected: no menu

        // A right click on a row selects it, as a left click would.
        rightClick(program, 1);
        QCOMPARE(program.window().selectedLinkRow(), 1);
        QCOMPARE(answerer.pending(), 0u);
        QCOMPARE(seen.title, QStringLiteral("当前链接"));
        QCOMPARE(seen.items, (QStringList{QStringLiteral("复制当前链接"), QStringLiteral("复制全部链接"),
                                          QStringLiteral("导出全部链接到文件"), QStringLiteral("-"),
                                          QStringLiteral("复制当前完整链接（含名称与Tracker）")}));
        QCOMPARE(seen.at, links.viewport()->mapToGlobal(rowPoint(links, 1)) + QPoint(3, 3));

        // Below the last row, with a row still selected, the menu opens too.
        MenuSeen below;
        answerer.expect(chooseFromMenu(below, {}));
        rightClickAt(program, belowTheRows);
        QCOMPARE(answerer.pending(), 0u);
        QCOMPARE(below.items.size(), 5);
        QCOMPARE(program.window().selectedLinkRow(), 1);
    }

    void copyCommandsUseTheClipboard() {
        TestProgram program;
        TempDir dir;
        convertThree(program, dir);
        QTableView& links = *program.controls().linkTable;
        const ResultTable& table = program.window().tables().links;
        // Rows 2 and 1 selected: the first selected row in table order counts.
        links.selectRow(2);
        links.selectionModel()->select(links.model()->index(1, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);

        ModalAnswerer answerer;
        MenuSeen seen;
        MessageSeen message;
        answerer.expect(chooseFromMenu(seen, QStringLiteral("复制当前链接")));
        answerer.expect([&message](QWidget& box) { message = acceptMessageBox(box); });
        rightClick(program, 1);
        const QString second = QString::fromStdString(table.cell(1, 2));
        QCOMPARE(QApplication::clipboard()->text(), second);
        QCOMPARE(message.text, kCopied + second);
        QCOMPARE(message.caption, QStringLiteral("信息："));

        answerer.expect(chooseFromMenu(seen, QStringLiteral("复制全部链接")));
        answerer.expect([&message](QWidget& box) { message = acceptMessageBox(box); });
        rightClick(program, 1);
        QString all;
        for (int row = 0; row < 3; ++row) all += QString::fromStdString(table.cell(row, 2)) + QStringLiteral("\r\n");
        QCOMPARE(QApplication::clipboard()->text(), all);
        QCOMPARE(message.text, kCopied + QStringLiteral("本次共复制链接 3  条"));
    }

    // The full link is made from the row's torrent read again; a torrent gone or changed is named.
    void copyCurrentFullLink() {
        TestProgram program;
        TempDir dir;
        const std::string path = (dir.path() / "fixtures" / "private.torrent").string();
        dir.write("fixtures/private.torrent",
                  testing_support::readFile(testing_support::fixture("mktorrent_private_tiers.torrent").string()));
        ModalAnswerer answerer;
        answerer.expect([](QWidget& box) { acceptMessageBox(box); });
        answerer.expect([&dir](QWidget& browser) {
            acceptFileDialog(browser, QString::fromStdString((dir.path() / "fixtures").string()));
        });
        answerer.expect([](QWidget& box) { acceptMessageBox(box); });
        program.controls().batchButton->click();
        QCOMPARE(answerer.pending(), 0u);

        const std::string full =
            "magnet:?xt=urn:btih:8800f4325564aa30c8581ee9efed67415c456f94&dn=Private%20Release"
            "&xl=80000&tr=http%3A%2F%2Ftier1-a.example.org%2Fannounce"
            "&tr=http%3A%2F%2Ftier1-b.example.org%2Fannounce"
            "&tr=udp%3A%2F%2Ftier2.example.org%3A6969%2Fannounce";
        MenuSeen seen;
        MessageSeen message;
        answerer.expect(chooseFromMenu(seen, QStringLiteral("复制当前完整链接（含名称与Tracker）")));
        answerer.expect([&message](QWidget& box) { message = acceptMessageBox(box); });
        rightClick(program, 0);
        QCOMPARE(answerer.pending(), 0u);
        QCOMPARE(QApplication::clipboard()->text().toStdString(), full);
        QCOMPARE(message.text, kCopied + QString::fromStdString(full));
        // The table keeps its default link.
        QCOMPARE(program.window().tables().links.cell(0, 2),
                 std::string("magnet:?xt=urn:btih:8800f4325564aa30c8581ee9efed67415c456f94"));

        for (const std::string& replacement : {std::string("d4:infod6:lengthi1e4:name1:xee"), std::string()}) {
            if (replacement.empty())
                std::filesystem::remove(path);
            else
                dir.write("fixtures/private.torrent", replacement);
            QApplication::clipboard()->setText(QStringLiteral("before"));
            answerer.expect(chooseFromMenu(seen, QStringLiteral("复制当前完整链接（含名称与Tracker）")));
            answerer.expect([&message](QWidget& box) { message = acceptMessageBox(box); });
            rightClick(program, 0);
            QCOMPARE(answerer.pending(), 0u);
            QCOMPARE(message.text,
                     QStringLiteral("无法生成完整链接，种子文件已不存在或已改变：\r\n") + QString::fromStdString(path));
            QCOMPARE(message.caption, QStringLiteral("信息："));
            QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        }
    }

    // Ctrl+C in the link table copies the selected rows' links, not the current cell.
    void ctrlCCopiesTheSelectedLinks() {
        TestProgram program;
        TempDir dir;
        convertThree(program, dir);
        QTableView& links = *program.controls().linkTable;
        const ResultTable& table = program.window().tables().links;
        // Selected through the model: selectRow() would read the modifiers left by earlier key clicks.
        for (const int row : {2, 0})
            links.selectionModel()->select(links.model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        links.selectionModel()->setCurrentIndex(links.model()->index(0, 1), QItemSelectionModel::NoUpdate);
        QApplication::clipboard()->clear();
        QTest::keyClick(&links, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(),
                 QString::fromStdString(table.cell(0, 2) + "\r\n" + table.cell(2, 2) + "\r\n"));
    }

    // The Menu key and Shift+F10 open the menu at the first selected row.
    void keyboardOpensTheMenuAtTheSelectedRow_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Menu") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
    void keyboardOpensTheMenuAtTheSelectedRow() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TestProgram program;
        TempDir dir;
        convertThree(program, dir);
        QTableView& links = *program.controls().linkTable;
        ModalAnswerer answerer;
        MenuSeen seen;
        answerer.expect(chooseFromMenu(seen, {}));
        // Without a selected row there is no menu.
        QTest::keyClick(&links, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTest::qWait(30);
        QCOMPARE(answerer.pending(), 1u);

        links.selectionModel()->select(links.model()->index(1, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTest::keyClick(&links, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(answerer.pending(), 0u);
        QCOMPARE(seen.title, QStringLiteral("当前链接"));
        QCOMPARE(seen.items.size(), 5);  // three commands, a separator, the full link
        const QRect row = links.visualRect(links.model()->index(1, 0));
        QCOMPARE(seen.at, links.viewport()->mapToGlobal(QPoint(row.left(), row.bottom())) + QPoint(3, 3));
    }

    void exportOptionsHandlers() {
        TestProgram program;
        const MainWindow::Controls& c = program.controls();
        // Unchecked: the password box turns read-only when it gets the focus.
        c.passwordEdit->setFocus();
        QTRY_VERIFY(c.passwordEdit->hasFocus());
        QVERIFY(c.passwordEdit->isReadOnly());
        // Checking and unchecking both empty it; checked, it is editable on focus.
        c.namesCheckBox->setFocus();
        c.passwordEdit->setText(QStringLiteral("typed"));
        QTest::mouseClick(c.encryptCheckBox, Qt::LeftButton, {}, {5, 8});
        QVERIFY(c.encryptCheckBox->isChecked());
        QVERIFY(c.passwordEdit->text().isEmpty());
        c.passwordEdit->setFocus();
        QTRY_VERIFY(c.passwordEdit->hasFocus());
        QVERIFY(!c.passwordEdit->isReadOnly());
        QTest::keyClicks(c.passwordEdit, QStringLiteral("again"));
        QCOMPARE(c.passwordEdit->text(), QStringLiteral("again"));
        QTest::mouseClick(c.encryptCheckBox, Qt::LeftButton, {}, {5, 8});
        QVERIFY(!c.encryptCheckBox->isChecked());
        QVERIFY(c.passwordEdit->text().isEmpty());
    }

    // Names and encryption on: the file decrypts with the password to the named lines.
    void encryptedExportWithNames() {
        TestProgram program;
        const MainWindow::Controls& c = program.controls();
        TempDir dir;
        convertThree(program, dir);
        const ResultTable& table = program.window().tables().links;
        QTest::mouseClick(c.namesCheckBox, Qt::LeftButton, {}, {5, 8});
        QTest::mouseClick(c.encryptCheckBox, Qt::LeftButton, {}, {5, 8});
        c.passwordEdit->setFocus();
        QTRY_VERIFY(!c.passwordEdit->isReadOnly());
        const QString password = QStringLiteral("口令 pass");
        typeText(*c.passwordEdit, password);
        c.linkTable->selectRow(0);

        const QString typed = QString::fromStdString((dir.path() / "links").string());
        const QString saved = typed + QStringLiteral(".txt");
        ModalAnswerer answerer;
        MenuSeen seen;
        QString title;
        QStringList filters;
        MessageSeen message;
        answerer.expect(chooseFromMenu(seen, QStringLiteral("导出全部链接到文件")));
        answerer.expect([&](QWidget& dialog) {
            if (const auto* files = qobject_cast<QFileDialog*>(&dialog);
                files && files->acceptMode() == QFileDialog::AcceptSave &&
                files->defaultSuffix() == QStringLiteral("txt")) {
                title = files->windowTitle();
                filters = files->nameFilters();
            }
            acceptFileDialog(dialog, typed);
        });
        answerer.expect([&message](QWidget& box) { message = acceptMessageBox(box); });
        rightClick(program, 0);
        QCOMPARE(answerer.pending(), 0u);
        QCOMPARE(title, QStringLiteral("请选择磁力链接保持位置"));
        QCOMPARE(filters, QStringList{QStringLiteral("*.txt (*.txt)")});
        QCOMPARE(message.text, QStringLiteral("磁力链接成功保存到文件\r\n") + saved);
        QCOMPARE(message.caption, QStringLiteral("信息："));

        std::string plain;
        for (int row = 0; row < table.rowCount(); ++row)
            plain += "[" + table.cell(row, 1) + "]" + table.cell(row, 2) + "\r\n";
        QVERIFY(plain.find("[]magnet:") != std::string::npos);
        const std::string file = testing_support::readFile(saved.toStdString());
        QCOMPARE(file.size(), plain.size());
        QVERIFY(file != plain);
        const std::string key = gb18030FromUtf8(password.toStdString()).value();
        QVERIFY(rc4Transform(file, key) == plain);
    }

    // A second export to the same file asks before replacing it, then replaces it whole.
    void exportAgainReplacesTheFile() {
        TestProgram program;
        TempDir dir;
        convertThree(program, dir);
        program.controls().linkTable->selectRow(0);
        const QString path = QString::fromStdString((dir.path() / "out.txt").string());
        dir.write("out.txt", std::string(4096, 'x'));

        ModalAnswerer answerer;
        MenuSeen seen;
        QString question;
        answerer.expect(chooseFromMenu(seen, QStringLiteral("导出全部链接到文件")));
        answerer.expect([path](QWidget& dialog) { acceptFileDialog(dialog, path); });
        answerer.expect([&question](QWidget& box) {
            auto* ask = qobject_cast<QMessageBox*>(&box);
            if (!ask || !ask->button(QMessageBox::Yes)) return rejectDialog(box);
            question = ask->text();
            ask->button(QMessageBox::Yes)->click();
        });
        answerer.expect([](QWidget& box) { acceptMessageBox(box); });
        rightClick(program, 0);
        QCOMPARE(answerer.pending(), 0u);
        QVERIFY(!question.isEmpty());
        std::string plain;
        const ResultTable& table = program.window().tables().links;
        for (int row = 0; row < table.rowCount(); ++row) plain += table.cell(row, 2) + "\r\n";
        QVERIFY(testing_support::readFile(path.toStdString()) == plain);
    }

    // A torrent is never written over: not a row's own torrent, not a copy of one under another
    // name (read by the program's torrent reader). The box names the file, which keeps its bytes.
    void exportOverATorrentIsRefused() {
        TestProgram program;
        TempDir dir;
        convertThree(program, dir);
        program.controls().linkTable->selectRow(0);
        const std::string torrent = testing_support::readFile(dir.path() / "three/2.torrent");
        dir.write("copy.txt", torrent);
        for (const char* name : {"three/1.torrent", "copy.txt"}) {
            const std::filesystem::path target = dir.path() / name;
            const std::string before = testing_support::readFile(target);
            const QString path = QString::fromStdString(target.string());
            ModalAnswerer answerer;
            MenuSeen seen;
            MessageSeen message;
            answerer.expect(chooseFromMenu(seen, QStringLiteral("导出全部链接到文件")));
            answerer.expect([path](QWidget& dialog) { acceptFileDialog(dialog, path); });
            answerer.expect([](QWidget& box) {  // replace the file that is there?
                auto* ask = qobject_cast<QMessageBox*>(&box);
                if (!ask || !ask->button(QMessageBox::Yes)) return rejectDialog(box);
                ask->button(QMessageBox::Yes)->click();
            });
            answerer.expect([&message](QWidget& box) { message = acceptMessageBox(box); });
            rightClick(program, 0);
            QCOMPARE(answerer.pending(), 0u);
            QCOMPARE(message.text, QStringLiteral("不能把链接保存到BT种子文件：") + path);
            QVERIFY(testing_support::readFile(target) == before);
        }
    }
};

QTEST_MAIN(LinkMenuTest)
#include "link_menu_test.moc"

// The main window by keyboard: Tab goes through the commands, the export options, the title
// strip's boxes and the two tables in order; Space and Enter click a focused button or box; the
// focus shows on every control without changing its colours; Tab into a table selects a row for
// Ctrl+C and the menu keys; a click on a wide cell leaves the columns in place. The decryption
// window's text box gives Tab to the focus chain.

#include "support/gui_fixture.h"
#include "support/test_support.h"

#include "app/decryption_window.h"
#include "app/title_strip.h"
#include "app/ui_colours.h"
#include "support/modal_answerer.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <algorithm>

using testing_support::TempDir;

namespace {

void focusAndWait(QWidget& widget) {
    widget.setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(widget.hasFocus());
}

void activate(QWidget& window) {
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// Fills both tables with `count` rows, by a drop of that many torrents (whose end box is answered).
void convertTorrents(TestProgram& program, const TempDir& dir, int count) {
    QList<QUrl> urls;
    for (int i = 0; i < count; ++i) {
        const std::string name = "t" + std::to_string(i) + ".torrent";
        dir.write(name, torrentBytes("torrent " + std::to_string(i), i));
        urls << QUrl::fromLocalFile(QString::fromStdString((dir.path() / name).string()));
    }
    ModalAnswerer answerer;
    answerer.expect([](QWidget& box) { acceptMessageBox(box); });
    QVERIFY(drop(program.window(), urls));
    QTRY_COMPARE(program.controls().linkTable->model()->rowCount(), count);
    QTRY_COMPARE(answerer.pending(), 0u);
}

QList<int> selectedRows(const QTableView& view) {
    QList<int> rows;
    for (const QModelIndex& index : view.selectionModel()->selectedRows()) rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void tabGoesThroughTheControlsInOrder() {
        TestProgram program;
        program.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&program.window()));
        const MainWindow::Controls& c = program.controls();
        const QList<QWidget*> order = {c.singleButton,
                                       c.batchButton,
                                       c.decryptButton,
                                       c.encryptCheckBox,
                                       c.namesCheckBox,
                                       c.passwordEdit,
                                       &c.strip->boxButton(TitleStrip::Box::help),
                                       &c.strip->boxButton(TitleStrip::Box::exit),
                                       c.sourceList,
                                       c.linkTable,
                                       c.singleButton};
        focusAndWait(*c.singleButton);
        for (qsizetype i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), order[i]);
        }
        // Backwards the same way.
        for (qsizetype i = order.size() - 2; i >= 0; --i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), order[i]);
        }
    }

    void spaceAndEnterClickAFocusedButton_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }
    void spaceAndEnterClickAFocusedButton() {
        QFETCH(int, key);
        TestProgram program;
        QPushButton& button = *program.controls().decryptButton;
        focusAndWait(button);
        QSignalSpy clicked(&button, &QPushButton::clicked);
        QTest::keyClick(&button, Qt::Key(key));
        QCOMPARE(clicked.count(), 1);
        QVERIFY(program.windows.decryptionWindow());

        // The decryption window's buttons too: 开始解密 without a password asks for one.
        auto* start = program.windows.decryptionWindow()->findChild<QPushButton*>(QStringLiteral("按钮2"));
        focusAndWait(*start);
        ModalAnswerer answerer;
        MessageSeen message;
        answerer.expect([&message](QWidget& box) { message = acceptMessageBox(box); });
        QTest::keyClick(start, Qt::Key(key));
        QCOMPARE(message.caption, QStringLiteral("解密你也要告诉我密码啊！"));
    }

    // The window opens with the first command focused, not one of the strip's boxes.
    void theFirstCommandHasTheFocusAtStart() {
        TestProgram program;
        activate(program.window());
        QTRY_COMPARE(QApplication::focusWidget(), program.controls().singleButton);
    }

    // The title strip's boxes as buttons: Space, Return and Enter act as a click on the box does;
    // the mouse stays with the strip, which drags the window from them.
    void stripBoxesActOnSpaceAndEnter_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("exitBox");
        for (const bool exit : {true, false}) {
            const char* box = exit ? "EST 退出" : "关于 帮助";
            QTest::addRow("%s, Space", box) << int(Qt::Key_Space) << exit;
            QTest::addRow("%s, Return", box) << int(Qt::Key_Return) << exit;
            QTest::addRow("%s, Enter", box) << int(Qt::Key_Enter) << exit;
        }
    }
    void stripBoxesActOnSpaceAndEnter() {
        QFETCH(int, key);
        QFETCH(bool, exitBox);
        TestProgram program;
        TitleStrip& strip = *program.controls().strip;
        TitleBoxButton& button = strip.boxButton(exitBox ? TitleStrip::Box::exit : TitleStrip::Box::help);
        QCOMPARE(button.text(), exitBox ? QStringLiteral("EST 退出") : QStringLiteral("关于 帮助"));
        QVERIFY(button.testAttribute(Qt::WA_TransparentForMouseEvents));
        focusAndWait(button);
        QTest::keyClick(&button, Qt::Key(key));
        QCOMPARE(program.exitBoxPresses, exitBox ? 1 : 0);
        QCOMPARE(program.windows.helpWindow() != nullptr, !exitBox);
    }

    // The focus outline of a box runs around its drawn outline, clear of the other box and of the
    // strip's other controls; without the focus the strip looks as drawn.
    void stripBoxesShowTheFocusAroundTheBox() {
        TestProgram program;
        activate(program.window());
        TitleStrip& strip = *program.controls().strip;
        QCOMPARE(strip.boxButton(TitleStrip::Box::help).geometry(), QRect(615, 3, 34, 34));
        QCOMPARE(strip.boxButton(TitleStrip::Box::exit).geometry(), QRect(650, 3, 34, 34));
        // The strip's buttons show their own focus: it starts below the strip.
        focusAndWait(*program.controls().sourceList);
        const QImage unfocused = strip.grab().toImage();
        for (const TitleStrip::Box box : {TitleStrip::Box::help, TitleStrip::Box::exit}) {
            focusAndWait(strip.boxButton(box));
            const QImage focused = strip.grab().toImage();
            const QRect ring = strip.boxButton(box).geometry();
            // The dotted outline: black dots along its top, and the box within it as drawn.
            QVERIFY(showsColour(strip, Qt::black, {ring.left(), ring.top(), ring.width(), 1}));
            QCOMPARE(focused.copy(ring.adjusted(2, 2, -2, -2)), unfocused.copy(ring.adjusted(2, 2, -2, -2)));
            // Elsewhere nothing changes.
            QImage outside = focused;
            QImage before = unfocused;
            for (QImage* image : {&outside, &before})
                for (int y = ring.top(); y <= ring.bottom(); ++y)
                    for (int x = ring.left(); x <= ring.right(); ++x) image->setPixelColor(x, y, Qt::magenta);
            QVERIFY(outside == before);
        }
        focusAndWait(*program.controls().sourceList);
        QVERIFY(strip.grab().toImage() == unfocused);
    }

    // Controls without a focus look of their own show it on their frame: the password box (read
    // only until encryption is ticked, so without a cursor), the tables, empty too, and the notice
    // box, which takes the focus by a click.
    void focusShowsOnTheFrameOfBoxesAndTables() {
        TestProgram program;
        activate(program.window());
        const MainWindow::Controls& c = program.controls();
        focusAndWait(*c.passwordEdit);
        QVERIFY(c.passwordEdit->isReadOnly());  // it became so as it took the focus
        QCOMPARE(c.sourceList->model()->rowCount(), 0);
        for (QWidget* control : QList<QWidget*>{c.passwordEdit, c.sourceList, c.linkTable, c.notice}) {
            const char* const name = control->metaObject()->className();
            focusAndWait(*c.singleButton);
            const QImage unfocused = control->grab().toImage();
            focusAndWait(*control);
            const QImage focused = control->grab().toImage();
            QVERIFY2(focused != unfocused, name);
            // Only the outermost pixels change.
            const QRect inside = control->rect().adjusted(1, 1, -1, -1);
            QVERIFY2(focused.copy(inside) == unfocused.copy(inside), name);
        }
    }

    // Tab into a table with rows selects its current row, or the first; a selection made before
    // stays; the link table's keys then act on the row.
    void tabIntoATableSelectsARow() {
        TestProgram program;
        TempDir dir;
        activate(program.window());
        const MainWindow::Controls& c = program.controls();
        convertTorrents(program, dir, 3);
        activate(program.window());
        QTableView& links = *c.linkTable;
        QWidget& exitBox = c.strip->boxButton(TitleStrip::Box::exit);

        // Tab from the exit box to the source list, then on to the link table: the first rows.
        focusAndWait(exitBox);
        QTest::keyClick(&exitBox, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), c.sourceList);
        QCOMPARE(selectedRows(*c.sourceList), QList<int>{0});
        QTest::keyClick(c.sourceList, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), &links);
        QCOMPARE(selectedRows(links), QList<int>{0});
        QCOMPARE(program.window().selectedLinkRow(), 0);
        QApplication::clipboard()->clear();
        QTest::keyClick(&links, Qt::Key_C, Qt::ControlModifier);
        const ResultTable& table = program.window().tables().links;
        QCOMPARE(QApplication::clipboard()->text(), QString::fromStdString(table.cell(0, 2) + "\r\n"));

        // Backwards into it, with the current row on 2 and nothing selected: row 2.
        links.selectionModel()->clearSelection();
        links.selectionModel()->setCurrentIndex(links.model()->index(2, 1), QItemSelectionModel::NoUpdate);
        focusAndWait(*c.singleButton);
        QTest::keyClick(c.singleButton, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), &links);
        QCOMPARE(selectedRows(links), QList<int>{2});
        ModalAnswerer answerer;
        QString menuTitle;
        answerer.expect([&menuTitle](QWidget& menu) {
            if (const auto* popup = qobject_cast<QMenu*>(&menu)) menuTitle = popup->title();
            chooseMenuItem(menu, QStringLiteral("复制当前链接"));
        });
        answerer.expect([](QWidget& box) { acceptMessageBox(box); });
        QTest::keyClick(&links, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_COMPARE(answerer.pending(), 0u);
        QCOMPARE(menuTitle, QStringLiteral("当前链接"));
        QVERIFY(QApplication::clipboard()->text().startsWith(QString::fromStdString(table.cell(2, 2))));

        // A selection of several rows stays as it is.
        activate(program.window());
        links.selectionModel()->select(links.model()->index(0, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        focusAndWait(*c.sourceList);
        QTest::keyClick(c.sourceList, Qt::Key_Tab);
        QCOMPARE(selectedRows(links), (QList<int>{0, 2}));
    }

    // Empty, a table selects nothing; a click below the rows (the mouse) selects nothing either, so
    // that a right click there still opens no menu.
    void focusWithoutRowsOrByMouseSelectsNothing() {
        TestProgram program;
        TempDir dir;
        activate(program.window());
        const MainWindow::Controls& c = program.controls();
        focusAndWait(*c.sourceList);
        QTest::keyClick(c.sourceList, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), c.linkTable);
        QCOMPARE(program.window().selectedLinkRow(), -1);

        convertTorrents(program, dir, 2);
        activate(program.window());
        focusAndWait(*c.singleButton);
        QTest::mouseClick(c.linkTable->viewport(), Qt::LeftButton, {}, {300, c.linkTable->viewport()->height() - 5});
        QCOMPARE(QApplication::focusWidget(), c.linkTable);
        QCOMPARE(program.window().selectedLinkRow(), -1);
    }

    // A click on the link column, wider than what the view shows of it, leaves the columns where
    // they are (种子位置 stays in sight), also once the view's delayed scroll has run; rows still
    // scroll into view, and a column wholly out of sight comes back for the keyboard.
    void aClickNeverSlidesTheColumns() {
        TestProgram program;
        TempDir dir;
        activate(program.window());
        convertTorrents(program, dir, 12);
        QTableView& links = *program.controls().linkTable;
        QScrollBar& sideways = *links.horizontalScrollBar();
        QVERIFY(sideways.maximum() > 0);  // the three columns are wider than the view
        const QRect cell = links.visualRect(links.model()->index(0, 2));
        QVERIFY(cell.right() > links.viewport()->width());
        QTest::mouseClick(links.viewport(), Qt::LeftButton, {}, {cell.left() + 40, cell.center().y()});
        QCOMPARE(links.currentIndex(), links.model()->index(0, 2));
        QTest::qWait(QApplication::doubleClickInterval() + 300);
        QCOMPARE(sideways.value(), 0);
        QCOMPARE(links.columnViewportPosition(0), 0);

        // Down to the last row: the rows scroll, the columns stay.
        QTest::keyClick(&links, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(links.currentIndex().row(), 11);
        QVERIFY(links.verticalScrollBar()->value() > 0);
        QVERIFY(links.visualRect(links.currentIndex()).bottom() < links.viewport()->height());
        QCOMPARE(sideways.value(), 0);

        // With 种子位置 scrolled out of sight, Home brings it back.
        sideways.setValue(sideways.maximum());
        QVERIFY(links.columnViewportPosition(0) + links.columnWidth(0) <= 0);
        QTest::keyClick(&links, Qt::Key_Home);
        QCOMPARE(links.currentIndex().column(), 0);
        QCOMPARE(links.columnViewportPosition(0), 0);
    }

    // Tab leaves the decryption window's text box, and Shift+Tab goes back before it: no tab is
    // typed, so 复制全部 never copies one.
    void tabLeavesTheDecryptedText() {
        TestProgram program;
        program.controls().decryptButton->click();
        DecryptionWindow& window = *program.windows.decryptionWindow();
        activate(window);
        const DecryptionWindow::Controls c = window.controls();
        focusAndWait(*c.decryptedText);
        QTest::keyClicks(c.decryptedText, QStringLiteral("ab"));
        QTest::keyClick(c.decryptedText, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), c.pathEdit);
        focusAndWait(*c.decryptedText);
        QTest::keyClick(c.decryptedText, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), c.decryptButton);
        QTest::keyClick(c.decryptButton, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), c.decryptedText);
        QCOMPARE(c.decryptedText->toPlainText(), QStringLiteral("ab"));
    }

    // Focused, a button or check box looks different, and its background and text keep the
    // colours of the window's scheme.
    void focusIsVisibleAndKeepsTheColours() {
        TestProgram program;
        program.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&program.window()));
        const MainWindow::Controls& c = program.controls();
        const QColor strip = colourFromReference(colours::strip);
        const QColor green = colourFromReference(colours::buttonText);
        for (QWidget* control : QList<QWidget*>{c.singleButton, c.batchButton, c.encryptCheckBox, c.namesCheckBox}) {
            focusAndWait(*c.passwordEdit);
            const QImage unfocused = control->grab().toImage();
            focusAndWait(*control);
            const QImage focused = control->grab().toImage();
            QVERIFY2(focused != unfocused, qPrintable(control->objectName() + " shows no focus"));
            QVERIFY2(showsColour(*control, strip, {control->width() - 3, control->height() / 2, 1, 1}, 0),
                     qPrintable(control->objectName() + " lost its background"));
            if (qobject_cast<QPushButton*>(control)) QVERIFY(showsColour(*control, green, {}, 40));
        }
    }
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"

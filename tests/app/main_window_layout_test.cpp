// The main window after creation: settings, the place and colours of every control, the export
// options' starting state, Escape, and moving the borderless window by dragging.

#include "support/gui_fixture.h"

#include "app/contact_details.h"
#include "app/title_strip.h"
#include "app/ui_colours.h"
#include "app/window_place.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>

namespace {

// Reference colours that colourScheme compares exactly against rendered pixels; only text strokes,
// being smoothed, are matched within kTextTolerance.
const QColor kWindowBackground(160, 205, 224);
const QColor kStrip(48, 151, 204);
const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);
constexpr int kTextTolerance = 60;  // smoothed text: the core of a stroke comes near its colour

// The thank-you line ends after the thanks unless the build names a chat group.
const QString kThanks = QStringLiteral("感谢使用翎川BT转磁力链接工具");
// Chosen from the same built-in contact details the window uses, so the expected label text is
// right whether or not the build sets a chat group; the group is converted using its explicit
// size.
const QString kThanksAsBuilt =
    builtInContactDetails().chatGroup.empty()
        ? kThanks
        : kThanks + QStringLiteral("              欢迎加入影视交流群：") +
              QString::fromUtf8(builtInContactDetails().chatGroup.data(),
                                static_cast<qsizetype>(builtInContactDetails().chatGroup.size()));

}  // namespace

// Every slot builds its own TestProgram, so no window state carries from one test to the next.
class MainWindowLayoutTest : public QObject {
    Q_OBJECT

private slots:
    // The expected position halves the leftover space of the whole screen geometry with integer
    // division: on 1024×768 that gives (337/2, 282/2) = (168, 141).
    void windowSettings() {
        TestProgram program;
        MainWindow& window = program.window();
        QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(window.windowTitle(), QStringLiteral("翎川BT转磁力链接工具"));
        QCOMPARE(window.size(), QSize(687, 486));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(window.pos(), QPoint((screen.width() - 687) / 2, (screen.height() - 486) / 2));
        QVERIFY(window.windowIcon().availableSizes().contains(QSize(32, 32)));
        QCOMPARE(program.state.titleFont->pointSize, 10);
    }

    // Where a window opens: centred on the screen, moved inside what the panels leave free, and
    // with its top-left corner there when it is larger than that.
    void openingPlaces_data() {
        // Each row gives the screen, the part of it left free by panels, the window size and the
        // top-left corner openingPlace must return.
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("place");
        const QRect screen(0, 0, 1024, 768);
        // 1024−687 = 337 and 768−486 = 282, halved with truncation to 168 and 141; a 30-pixel top
        // panel does not change that.
        QTest::newRow("fits: centred") << screen << screen << QSize(687, 486) << QPoint(168, 141);
        QTest::newRow("fits with a panel: still centred")
            << screen << QRect(0, 30, 1024, 738) << QSize(687, 486) << QPoint(168, 141);
        // Centring on the 800×520 screen gives y = 17. That is above the free area starting at y
        // 40, which is also only 480 high for a 486 window, so y becomes 40 while x stays
        // (800−687)/2 = 56.
        QTest::newRow("centred under a top panel: moved down below it")
            << QRect(0, 0, 800, 520) << QRect(0, 40, 800, 480) << QSize(687, 486) << QPoint(56, 40);
        QTest::newRow("centred over a bottom panel: moved up above it")
            << QRect(0, 0, 800, 520) << QRect(0, 0, 800, 480) << QSize(687, 486) << QPoint(56, 0);
        // Both dimensions exceed the free area, so the corner goes to the free area's top-left
        // rather than to a negative offset.
        QTest::newRow("larger both ways: at the free corner")
            << QRect(0, 0, 640, 400) << QRect(0, 0, 640, 400) << QSize(687, 486) << QPoint(0, 0);
        QTest::newRow("larger than the free area: below a top panel, right of a left one")
            << QRect(0, 0, 640, 400) << QRect(48, 24, 592, 376) << QSize(687, 486) << QPoint(48, 24);
        // Only the width overflows: x drops to the free left edge while y is still centred,
        // (400−398)/2 = 1.
        QTest::newRow("wider only: at the left, centred in height")
            << QRect(0, 0, 640, 400) << QRect(0, 0, 640, 400) << QSize(761, 398) << QPoint(0, 1);
        QTest::newRow("second screen to the right")
            << QRect(1024, 0, 640, 400) << QRect(1024, 0, 640, 400) << QSize(687, 486) << QPoint(1024, 0);
        // Offsets are relative to the screen's own origin: x = (1280−519)/2 = 380 and y = −800 +
        // (800−359)/2 = −800 + 220 = −580.
        QTest::newRow("second screen above")
            << QRect(0, -800, 1280, 800) << QRect(0, -800, 1280, 800) << QSize(519, 359) << QPoint(380, -580);
    }
    void openingPlaces() {
        QFETCH(QRect, screen);
        QFETCH(QRect, available);
        QFETCH(QSize, size);
        QFETCH(QPoint, place);
        QCOMPARE(openingPlace(screen, available, size), place);
    }

    // Places are geometries in the parent's coordinates; the strip sits at (0,0), so for the
    // controls on it these also equal window coordinates.
    void everyControlAtItsPlace() {
        TestProgram program;
        const MainWindow::Controls& c = program.controls();
        struct Case {
            const char* name;
            QWidget* widget;
            QRect place;
            QString text;
        };
        const Case cases[] = {
            {"画板1", c.strip, {0, 0, 687, 56}, {}},
            {"单转按钮", c.singleButton, {7, 28, 72, 24}, QStringLiteral("单个BT转换")},
            {"批转按钮", c.batchButton, {85, 28, 72, 24}, QStringLiteral("批量转换")},
            {"解密按钮", c.decryptButton, {163, 28, 62, 24}, QStringLiteral("解密数据")},
            {"加密选择框", c.encryptCheckBox, {230, 16, 168, 16}, QStringLiteral("为将要保存的链接整体加密")},
            {"加名称选择框", c.namesCheckBox, {230, 35, 157, 16}, QStringLiteral("批量保存时添加链接名称")},
            {"标签1", c.passwordLabel, {406, 16, 56, 16}, QStringLiteral("加密密码：")},
            {"加密编辑框", c.passwordEdit, {464, 16, 102, 16}, {}},
            {"图片框1", c.banner, {3, 56, 333, 88}, {}},
            {"编辑框1", c.notice, {341, 56, 344, 88}, {}},
            {"透明标签2", c.folderLabel, {5, 146, 675, 16}, {}},
            {"透明标签3", c.fileLabel, {5, 162, 675, 16}, {}},
            {"超级列表框1", c.sourceList, {5, 180, 672, 132}, {}},
            {"透明标签1", c.arrowLabel, {219, 315, 192, 16}, QStringLiteral("↓↓↓转换后的磁力链接地址↓↓↓")},
            {"超级列表框2", c.linkTable, {5, 332, 672, 132}, {}},
            {"透明标签4", c.thanksLabel, {8, 466, 687, 16}, kThanksAsBuilt},
        };
        // QVERIFY2 carries the case name so a failure names the control; text stays empty for
        // widgets that are not a label, button or line edit, and those cases list {} text.
        for (const Case& test : cases) {
            QVERIFY2(test.widget->isVisible(), test.name);
            QCOMPARE(test.widget->geometry(), test.place);
            QString text;
            if (auto* label = qobject_cast<QLabel*>(test.widget)) text = label->text();
            if (auto* button = qobject_cast<QAbstractButton*>(test.widget)) text = button->text();
            if (auto* edit = qobject_cast<QLineEdit*>(test.widget)) text = edit->text();
            QCOMPARE(text, test.text);
        }
        // The command controls ride on the title strip.
        for (QWidget* child : {static_cast<QWidget*>(c.singleButton), static_cast<QWidget*>(c.encryptCheckBox),
                               static_cast<QWidget*>(c.passwordLabel), static_cast<QWidget*>(c.passwordEdit)})
            QCOMPARE(child->parentWidget(), static_cast<QWidget*>(c.strip));
        // The export options start unchecked, which is the state the password edit's
        // read-only-on-focus behaviour depends on.
        QVERIFY(!c.encryptCheckBox->isChecked());
        QVERIFY(!c.namesCheckBox->isChecked());
        QVERIFY(c.notice->isReadOnly());
        QCOMPARE(c.notice->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

    // With a chat group the line invites to it after fourteen spaces; without one it ends after the thanks.
    void thanksLineNamesTheChatGroupOnlyWhenSet() {
        // Only the second field decides the invitation: a site and an address without it still
        // give the bare thanks.
        QCOMPARE(thanksLine(ContactDetails{}), kThanks);
        QCOMPARE(thanksLine(ContactDetails{"https://bt2magnet.org/", "", "team@bt2magnet.org"}), kThanks);
        QCOMPARE(thanksLine(ContactDetails{"", "123456", ""}),
                 QStringLiteral("感谢使用翎川BT转磁力链接工具              欢迎加入影视交流群：123456"));
    }

    // Points are in the sampled widget's coordinates: (2,170) lies left of the source list at x 5,
    // and (150,150) falls inside 透明标签2, whose background must let the window colour through.
    void colourScheme() {
        TestProgram program;
        MainWindow& window = program.window();
        const MainWindow::Controls& c = program.controls();
        QCOMPARE(pixelOf(window, {2, 170}), kWindowBackground);    // background beside the source list
        QCOMPARE(pixelOf(window, {150, 150}), kWindowBackground);  // through a transparent label
        QCOMPARE(pixelOf(*c.strip, {300, 4}), kStrip);
        // A point near each control's right edge and halfway down lies past its text, so the strip
        // colour must show behind it.
        for (QWidget* onStrip : {static_cast<QWidget*>(c.encryptCheckBox), static_cast<QWidget*>(c.namesCheckBox),
                                 static_cast<QWidget*>(c.passwordLabel)})
            QCOMPARE(pixelOf(*onStrip, {onStrip->width() - 2, onStrip->height() / 2}), kStrip);
        // Each button must paint the strip colour at its corner and somewhere show green text,
        // with no red anywhere.
        for (QPushButton* button : {c.singleButton, c.batchButton, c.decryptButton}) {
            QCOMPARE(pixelOf(*button, {3, 3}), kStrip);
            QVERIFY2(showsColour(*button, kGreen, {}, kTextTolerance), qPrintable(button->text()));
            QVERIFY(!showsColour(*button, kRed, {}, kTextTolerance));
        }
        // 解密按钮 writes in red while it has the focus; the other two stay green.
        c.decryptButton->setFocus();
        // QTRY_VERIFY polls because the repaint after a focus change happens later in the event
        // loop.
        QTRY_VERIFY(showsColour(*c.decryptButton, kRed, {}, kTextTolerance));
        QVERIFY(!showsColour(*c.decryptButton, kGreen, {}, kTextTolerance));
        // Taking the focus away from 解密按钮 also shows that the single button keeps green text while
        // focused.
        c.singleButton->setFocus();
        QTRY_VERIFY(showsColour(*c.singleButton, kGreen, {}, kTextTolerance));
        QVERIFY(!showsColour(*c.singleButton, kRed, {}, kTextTolerance));

        QCOMPARE(c.notice->palette().color(QPalette::Text), kGreen);
        QCOMPARE(c.notice->palette().color(QPalette::Base), QColor(Qt::white));
    }

    // The link table's columns add up to 770 pixels, wider than its 672-pixel view.
    void resultTablesInReportStyle() {
        TestProgram program;
        const MainWindow::Controls& c = program.controls();
        struct Column {
            QTableView* view;
            int column;
            QString title;
            int width;
        };
        const Column columns[] = {
            {c.sourceList, 0, QStringLiteral("本地BT文件位置"), 650},
            {c.linkTable, 0, QStringLiteral("种子位置"), 100},
            {c.linkTable, 1, QStringLiteral("名称"), 100},
            {c.linkTable, 2, QStringLiteral("磁力链接地址"), 570},
        };
        for (const Column& column : columns) {
            QCOMPARE(column.view->model()->headerData(column.column, Qt::Horizontal).toString(), column.title);
            QCOMPARE(column.view->columnWidth(column.column), column.width);
            QVERIFY(column.view->horizontalHeader()->isVisible());
        }
        QCOMPARE(c.sourceList->model()->columnCount(), 1);
        QCOMPARE(c.linkTable->model()->columnCount(), 3);
        QCOMPARE(c.linkTable->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(c.linkTable->selectionMode(), QAbstractItemView::ExtendedSelection);
        // With CustomContextMenu, a right click emits customContextMenuRequested instead of
        // showing a built-in menu, so the link menu comes only from the window's own handler.
        QCOMPARE(c.linkTable->contextMenuPolicy(), Qt::CustomContextMenu);
    }

    // Escape typed inside the password edit still reaches the window and closes it, not just the
    // edit.
    void escapeClosesTheWindow() {
        TestProgram program;
        program.controls().passwordEdit->setFocus();
        QTest::keyClick(program.controls().passwordEdit, Qt::Key_Escape);
        QVERIFY(!program.window().isVisible());
        QVERIFY(program.window().isClosing());
    }

    // Background, banner and 标签1 move the window; other controls keep their presses.
    void draggingMovesTheWindow_data() {
        // The part column is fetched by no test; only press and moves decide each case.
        QTest::addColumn<QString>("part");
        QTest::addColumn<QPoint>("press");  // in window coordinates
        QTest::addColumn<bool>("moves");
        // (2,170) and (10,10) are bare background and strip above the buttons; (100,100) is inside
        // 图片框1 and (420,24) inside 标签1.
        QTest::newRow("background") << "window" << QPoint(2, 170) << true;
        QTest::newRow("banner 图片框1") << "banner" << QPoint(100, 100) << true;
        QTest::newRow("label 标签1") << "label" << QPoint(420, 24) << true;
        QTest::newRow("title text") << "strip" << QPoint(10, 10) << true;
        // (100,150) lands on 透明标签2 and (400,100) on the notice box, and presses there must not
        // drag the window.
        QTest::newRow("transparent label 透明标签2") << "window" << QPoint(100, 150) << false;
        QTest::newRow("notice box") << "window" << QPoint(400, 100) << false;
    }

    // The drag is a press, a move of (30,20) and a release, all at the widget under the point, so
    // a moving case must shift the window by exactly that offset.
    void draggingMovesTheWindow() {
        QFETCH(QPoint, press);
        QFETCH(bool, moves);
        TestProgram program;
        MainWindow& window = program.window();
        const QPoint before = window.pos();
        // childAt returns null over the window's own background, and then the press goes to the
        // window itself.
        QWidget* target = window.childAt(press) ? window.childAt(press) : &window;
        const QPoint local = target->mapFrom(&window, press);
        QTest::mousePress(target, Qt::LeftButton, {}, local);
        QTest::mouseMove(target, local + QPoint(30, 20));
        QTest::mouseRelease(target, Qt::LeftButton, {}, local + QPoint(30, 20));
        QCOMPARE(window.pos(), moves ? before + QPoint(30, 20) : before);
        // None of these presses may be counted in the fixture's exitBoxPresses.
        QCOMPARE(program.exitBoxPresses, 0);
    }
};

// QTEST_MAIN creates the application and runs each private slot, feeding every *_data slot's rows
// to the slot of the same name.
QTEST_MAIN(MainWindowLayoutTest)
#include "main_window_layout_test.moc"

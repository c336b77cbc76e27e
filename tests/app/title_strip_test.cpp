// The drawn title strip: its pixels in the normal and highlighted states at the edges of the
// hit boxes, what undoes the red, and what a press on the boxes does.

#include "support/gui_fixture.h"

#include "app/title_strip.h"

#include <QTest>

namespace {

const QColor kStrip(48, 151, 204);
const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);
// How far a smoothed text pixel may be from its colour, per channel.
constexpr int kSmoothed = 60;

// A point on the top edge of each box's outline (W = 687).
const QPoint kExitOutline(662, 5);
const QPoint kHelpOutline(627, 5);
// In the boxes' region but in neither box: moving here repaints the strip normally.
const QPoint kNeutral(649, 36);

QColor exitOutline(TitleStrip& strip) { return pixelOf(strip, kExitOutline); }
QColor helpOutline(TitleStrip& strip) { return pixelOf(strip, kHelpOutline); }

}  // namespace

class TitleStripTest : public QObject {
    Q_OBJECT

private slots:
    // The project's version, as the strip shows it.
    void titleNamesTheProgramAndItsVersion() {
        QCOMPARE(TitleStrip::title(), QStringLiteral("翎川BT转磁力链接工具 V2.0"));
    }

    void normalDrawing() {
        TestProgram program;
        TitleStrip& strip = *program.controls().strip;
        QCOMPARE(strip.width(), 687);
        QCOMPARE(pixelOf(strip, {300, 2}), kStrip);
        QCOMPARE(exitOutline(strip), kWhite);
        QCOMPARE(helpOutline(strip), kWhite);
        // Outline corners: right and bottom coordinates are outside the rectangle.
        QCOMPARE(pixelOf(strip, {652, 5}), kWhite);
        QCOMPARE(pixelOf(strip, {681, 34}), kWhite);
        QCOMPARE(pixelOf(strip, {682, 34}), kStrip);
        QCOMPARE(pixelOf(strip, {681, 35}), kStrip);
        QCOMPARE(pixelOf(strip, {666, 30}), kStrip);  // inside the box, below its texts
        // The Song face's thin strokes are smoothed at 10 points: the texts' colours within a margin.
        QVERIFY(showsColour(strip, kBlack, {5, 5, 190, 16}, kSmoothed));   // the title
        QVERIFY(showsColour(strip, kWhite, {655, 7, 24, 26}, kSmoothed));  // "EST" / "退出"
        QVERIFY(showsColour(strip, kWhite, {619, 7, 26, 26}, kSmoothed));  // "关于" / "帮助"
    }

    void highlightAtTheEdgesOfTheBoxes_data() {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<bool>("exitRed");
        QTest::addColumn<bool>("helpRed");
        QTest::newRow("(653,10) exit") << QPoint(653, 10) << true << false;
        QTest::newRow("(652,10) between") << QPoint(652, 10) << false << false;
        QTest::newRow("(681,10) exit") << QPoint(681, 10) << true << false;
        QTest::newRow("(682,10) right of exit") << QPoint(682, 10) << false << false;
        QTest::newRow("(660,0) top") << QPoint(660, 0) << false << false;
        QTest::newRow("(660,34) exit") << QPoint(660, 34) << true << false;
        QTest::newRow("(660,35) bottom") << QPoint(660, 35) << false << false;
        QTest::newRow("(618,10) help") << QPoint(618, 10) << false << true;
        QTest::newRow("(617,10) left of help") << QPoint(617, 10) << false << false;
        QTest::newRow("(646,10) help") << QPoint(646, 10) << false << true;
        QTest::newRow("(647,10) right of help") << QPoint(647, 10) << false << false;
        QTest::newRow("(630,0) top of help") << QPoint(630, 0) << false << false;
        QTest::newRow("(630,34) help") << QPoint(630, 34) << false << true;
    }

    void highlightAtTheEdgesOfTheBoxes() {
        QFETCH(QPoint, pointer);
        QFETCH(bool, exitRed);
        QFETCH(bool, helpRed);
        TestProgram program;
        TitleStrip& strip = *program.controls().strip;
        QTest::mouseMove(&strip, pointer);
        QCOMPARE(strip.isHighlighted(TitleStrip::Box::exit), exitRed);
        QCOMPARE(strip.isHighlighted(TitleStrip::Box::help), helpRed);
        QCOMPARE(exitOutline(strip), exitRed ? kRed : kWhite);
        QCOMPARE(helpOutline(strip), helpRed ? kRed : kWhite);
        if (exitRed) QVERIFY(showsColour(strip, kRed, {655, 7, 24, 26}, kSmoothed));  // the texts turn red too
        if (exitRed) QVERIFY(!showsColour(strip, kWhite, {655, 7, 24, 26}, kSmoothed));
        QCOMPARE(pixelOf(strip, {666, 30}), kStrip);  // the box keeps the strip's colour inside
    }

    // From a red box: an event at y = 35, 36 or 37 repaints white; a jump below y = 37, or to the
    // left of x = 601, leaves it red; a move straight to the other box reddens that one as well.
    void whatUndoesTheRed_data() {
        QTest::addColumn<QPoint>("next");
        QTest::addColumn<bool>("exitStaysRed");
        QTest::addColumn<bool>("helpRed");
        QTest::newRow("to y=35") << QPoint(660, 35) << false << false;
        QTest::newRow("to y=36") << QPoint(660, 36) << false << false;
        QTest::newRow("to y=37") << QPoint(660, 37) << false << false;
        QTest::newRow("straight to y=38") << QPoint(660, 38) << true << false;
        QTest::newRow("straight to y=50") << QPoint(660, 50) << true << false;
        QTest::newRow("straight to x=600") << QPoint(600, 10) << true << false;
        QTest::newRow("straight into help") << QPoint(630, 10) << true << true;
    }

    void whatUndoesTheRed() {
        QFETCH(QPoint, next);
        QFETCH(bool, exitStaysRed);
        QFETCH(bool, helpRed);
        TestProgram program;
        TitleStrip& strip = *program.controls().strip;
        QTest::mouseMove(&strip, {660, 10});
        QCOMPARE(exitOutline(strip), kRed);
        QTest::mouseMove(&strip, next);
        QCOMPARE(exitOutline(strip), exitStaysRed ? kRed : kWhite);
        QCOMPARE(helpOutline(strip), helpRed ? kRed : kWhite);
        QTest::mouseMove(&strip, kNeutral);
        QCOMPARE(exitOutline(strip), kWhite);
        QCOMPARE(helpOutline(strip), kWhite);
    }

    void exitBoxEndsTheProgramOnRelease() {
        TestProgram program;
        TitleStrip& strip = *program.controls().strip;
        QTest::mousePress(&strip, Qt::LeftButton, {}, {670, 20});
        QCOMPARE(program.exitBoxPresses, 0);
        QTest::mouseRelease(&strip, Qt::LeftButton, {}, {670, 20});
        QCOMPARE(program.exitBoxPresses, 1);
    }

    void pressInExitBoxThenDragMovesAndEnds() {
        TestProgram program;
        TitleStrip& strip = *program.controls().strip;
        const QPoint before = program.window().pos();
        QTest::mousePress(&strip, Qt::LeftButton, {}, {670, 20});
        QTest::mouseMove(&strip, {630, 60});
        QCOMPARE(program.window().pos(), before + QPoint(-40, 40));
        QCOMPARE(program.exitBoxPresses, 0);
        QTest::mouseRelease(&strip, Qt::LeftButton, {}, {630, 60});
        QCOMPARE(program.exitBoxPresses, 1);
    }

    void pressesOutsideTheBoxesOnlyDrag_data() {
        QTest::addColumn<QPoint>("press");
        QTest::newRow("title text (10,10)") << QPoint(10, 10);
        QTest::newRow("exit box outline x=652") << QPoint(652, 10);
        QTest::newRow("below the boxes y=35") << QPoint(670, 35);
        QTest::newRow("left of the region") << QPoint(600, 10);
    }

    void pressesOutsideTheBoxesOnlyDrag() {
        QFETCH(QPoint, press);
        TestProgram program;
        TitleStrip& strip = *program.controls().strip;
        QTest::mouseClick(&strip, Qt::LeftButton, {}, press);
        QCOMPARE(program.exitBoxPresses, 0);
        QVERIFY(!program.windows.helpWindow());
    }

    void helpBoxOpensOneHelpWindowAndBringsItBack() {
        TestProgram program;
        TitleStrip& strip = *program.controls().strip;
        QTest::mouseClick(&strip, Qt::LeftButton, {}, {630, 20});
        QWidget* help = program.windows.helpWindow();
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QVERIFY(help->isWindow());
        QVERIFY(!help->parentWidget());  // no owner: it may outlive the main window
        help->showMinimized();
        QTest::mouseClick(&strip, Qt::LeftButton, {}, {630, 20});
        QCOMPARE(program.windows.helpWindow(), help);
        QVERIFY(help->isVisible());
        QVERIFY(!help->isMinimized());
        QCOMPARE(program.exitBoxPresses, 0);
    }
};

QTEST_MAIN(TitleStripTest)
#include "title_strip_test.moc"

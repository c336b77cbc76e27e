// On a screen too small for the windows (1280x800 at twice the scale, see the test's environment),
// every window opens with its top strip on the screen under a real window manager (openbox on
// Xvfb, see with_openbox.sh): the main window's drawn title strip and the window manager's caption
// bar of the help and decryption windows can be grabbed. A window that fits is still centred.

#include "framed_window.h"
#include "support/gui_fixture.h"

#include "app/chinese_desktop.h"
#include "app/title_strip.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

class ScaledPlaceCheck : public QObject {
    Q_OBJECT

    std::unique_ptr<QTranslator> translator_;

    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // 1280x800 pixels at 2x: 640x400 in the windows' own units.
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 640, 400));
        translator_ = setUpChineseDesktop();
    }

    void mainWindowKeepsItsTitleStripOnTheScreen() {
        TestProgram program;
        MainWindow& window = program.window();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Larger than the screen both ways: the corner at the screen's free corner.
        QTRY_COMPARE_WITH_TIMEOUT(window.frameGeometry().topLeft(), available().topLeft(), 5000);
        const QWidget& strip = *program.controls().strip;
        const QRect stripOnScreen(strip.mapToGlobal(QPoint(0, 0)), strip.size());
        QVERIFY(available().contains(stripOnScreen.topLeft()));
        QVERIFY(available().intersected(stripOnScreen).height() == stripOnScreen.height());
        qInfo("main window at %d,%d", window.frameGeometry().x(), window.frameGeometry().y());
    }

    void secondaryWindowsKeepTheirCaptionBarsOnTheScreen_data() {
        QTest::addColumn<bool>("help");
        QTest::addColumn<QPoint>("corner");
        // 519x359 fits and is centred; 761x398 is too wide, and fits in height with 2 to spare.
        QTest::newRow("help window") << true << QPoint((640 - 519) / 2, (400 - 359) / 2);
        QTest::newRow("decryption window") << false << QPoint(0, 1);
    }
    void secondaryWindowsKeepTheirCaptionBarsOnTheScreen() {
        QFETCH(bool, help);
        QFETCH(QPoint, corner);
        SharedState state;
        SecondaryWindows windows(state);
        QWidget* window = showFramedWindow(windows, help);
        QVERIFY(window);
        QTRY_COMPARE_WITH_TIMEOUT(window->frameGeometry().topLeft(), corner, 5000);
        // The caption bar: the frame above the inside.
        QVERIFY(window->geometry().top() > window->frameGeometry().top());
        QVERIFY(available().contains(window->frameGeometry().topLeft()));
        qInfo("%s: frame %dx%d at %d,%d", QTest::currentDataTag(), window->frameGeometry().width(),
              window->frameGeometry().height(), window->frameGeometry().x(), window->frameGeometry().y());
    }
};

QTEST_MAIN(ScaledPlaceCheck)
#include "scaled_place_check.moc"

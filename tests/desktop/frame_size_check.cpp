// Under a real window manager (openbox on Xvfb, see with_openbox.sh) the help and decryption
// windows measure their outer sizes with the frame, sit where the centring puts that frame, and
// keep their controls at their places inside.

#include "framed_window.h"

#include "app/chinese_desktop.h"
#include "app/shared_state.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

// Qt Test object whose one data-driven check shows the help or decryption window under the window
// manager and measures it from outside and inside.
class FrameSizeCheck : public QObject {
    Q_OBJECT

    std::unique_ptr<QTranslator> translator_;

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // The translator is held as a member so it lasts for every row of the run.
        translator_ = setUpChineseDesktop();
    }

    void outerSizesIncludeTheFrame_data() {
        QTest::addColumn<bool>("help");
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("place");
        // The control's place is its geometry relative to its parent, in pixels.
        QTest::newRow("help window") << true << QSize(519, 359) << "树型框1" << QRect(8, 8, 144, 312);
        QTest::newRow("decryption window") << false << QSize(761, 398) << "编辑框2" << QRect(0, 32, 752, 328);
    }
    void outerSizesIncludeTheFrame() {
        QFETCH(bool, help);
        QFETCH(QSize, outer);
        QFETCH(QString, control);
        QFETCH(QRect, place);
        SharedState state;
        SecondaryWindows windows(state);
        QWidget* window = showFramedWindow(windows, help);
        QVERIFY(window);
        // The frame may settle only after the window is shown, so this polls for up to five
        // seconds while events are processed.
        QTRY_COMPARE_WITH_TIMEOUT(window->frameGeometry().size(), outer, 5000);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // The frame is centred on the primary screen: for 519x359 on a 1024x768 screen, (505/2,
        // 409/2) gives 252,204.
        QTRY_COMPARE_WITH_TIMEOUT(window->frameGeometry().topLeft(),
                                  QPoint((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2),
                                  5000);
        // The inner size is the outer size less whatever the frame adds.
        QCOMPARE(window->size(), outer - (window->frameGeometry().size() - window->size()));
        QCOMPARE(window->findChild<QWidget*>(control)->geometry(), place);
        qInfo("%s: frame %dx%d at %d,%d, inside %dx%d", QTest::currentDataTag(), window->frameGeometry().width(),
              window->frameGeometry().height(), window->frameGeometry().x(), window->frameGeometry().y(),
              window->width(), window->height());
    }
};

QTEST_MAIN(FrameSizeCheck)
#include "frame_size_check.moc"

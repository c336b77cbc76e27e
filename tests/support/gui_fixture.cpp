/*
 * Builds the program's main window the way the program does (title font, services, init, show)
 * inside a test, with no message loop of its own, and adds helpers that read pixels, cells and
 * keys from widgets or send a file drop. TestProgram owns the window. The shared state and
 * secondary windows are members, so they are built before the window that is handed references to
 * them.
 */
#include "support/gui_fixture.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QTableView>
#include <QTest>

#include <cstdlib>

TestProgram::TestProgram(std::optional<MainWindow::Dialogs> dialogs) {
    state.titleFont = createTitleFont();
    // The exit box's callback only increments exitBoxPresses, so a test can press it and check the
    // count while the process keeps running.
    window_ = std::make_unique<MainWindow>(MainWindow::Services{state, windows, [this] { ++exitBoxPresses; }}, dialogs);
    initMainWindow(*window_, state);
    window_->show();
    // A window that never gets exposed only logs a warning, so later pixel checks are what fail.
    if (!QTest::qWaitForWindowExposed(window_.get())) qWarning("main window not exposed");
}

TestProgram::~TestProgram() = default;

QColor pixelOf(QWidget& widget, QPoint point) { return widget.grab().toImage().pixelColor(point); }

// Scans the picture row by row and returns at the first matching pixel. A default-constructed
// QRect is empty, so it stands for the whole widget.
bool showsColour(QWidget& widget, const QColor& colour, QRect area, int tolerance) {
    const QImage image = widget.grab().toImage();
    if (area.isEmpty()) area = image.rect();
    // QRect's bottom() and right() are inclusive (top + height - 1), hence the <= bounds.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (const QColor seen = image.pixelColor(x, y); std::abs(seen.red() - colour.red()) <= tolerance &&
                                                            std::abs(seen.green() - colour.green()) <= tolerance &&
                                                            std::abs(seen.blue() - colour.blue()) <= tolerance)
                return true;
    return false;
}

void typeText(QWidget& widget, const QString& text) {
    for (const QChar ch : text) {
        // Key_unknown with a text argument gives the widget only the character, not a key code,
        // the way composed input arrives.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(&widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(&widget, &release);
    }
}

QString cellText(const QTableView& view, int row, int column) {
    return view.model()->data(view.model()->index(row, column)).toString();
}

// The drop is sent only when the enter event was accepted, as a real drag would go. Both events
// use the same point.
bool drop(QWidget& window, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(300, 250);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &dropped);
    return dropped.isAccepted();
}

// For name "a" and seed 7, pieces is "7" followed by 19 'a' bytes, and the result is
// d4:infod6:lengthi1e4:name1:a12:piece lengthi16384e6:pieces20:7aaa…ee. The seed's digits
// overwrite the start of the 20-byte piece hash, so different seeds give different infos.
std::string torrentBytes(const std::string& name, int seed) {
    std::string pieces(20, 'a');
    const std::string number = std::to_string(seed);
    pieces.replace(0, number.size(), number);
    const std::string info = "d6:lengthi1e4:name" + std::to_string(name.size()) + ":" + name +
                             "12:piece lengthi16384e6:pieces20:" + pieces + "e";
    return "d4:info" + info + "e";
}

/*
 * Keeps a top-level window at a fixed outer size: after each move, show or resize event the inside
 * is recomputed as the outer size minus the window manager's frame. Escape closes it, and free
 * helpers name and place controls and raise windows.
 */
#include "app/fixed_window.h"

#include "app/window_place.h"

#include <QKeyEvent>
#include <QRect>

FixedWindow::FixedWindow(const QString& caption, QSize outerSize) : outerSize_(outerSize) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(caption);
    setFixedSize(outerSize);
    placeOnPrimaryScreen(*this, outerSize);
}

bool FixedWindow::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The window manager's framing shows as a move of the inside.
    if (event->type() == QEvent::Move || event->type() == QEvent::Show || event->type() == QEvent::Resize)
        fitInsideFrame();
    return handled;
}

void FixedWindow::fitInsideFrame() {
    // With an outer 519×359 and a frame of 16×39 the inside becomes 503×320; setting it only when
    // it differs keeps the resize it causes from setting it again.
    const QSize frame = frameGeometry().size() - size();
    const QSize inside = outerSize_ - frame;
    if (inside != size()) setFixedSize(inside);
}

void FixedWindow::keyPressEvent(QKeyEvent* event) {
    // Controls leave Escape alone, so it reaches the window wherever the focus is.
    if (event->matches(QKeySequence::Cancel)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void placeControl(QWidget& control, const char* name, const QRect& place) {
    control.setObjectName(QString::fromUtf8(name));
    control.setGeometry(place);
}

void bringToFront(QWidget& window) {
    if (window.isMinimized())
        window.showNormal();
    else
        window.show();
    window.raise();
    window.activateWindow();
}

#include "app/fixed_window.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QRect>
#include <QScreen>

FixedWindow::FixedWindow(const QString& caption, QSize clientSize) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(caption);
    setFixedSize(clientSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - clientSize.width()) / 2, area.y() + (area.height() - clientSize.height()) / 2);
    }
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

#include "app/window_place.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QPoint openingPlace(const QRect& screen, const QRect& available, QSize outerSize) {
    const int left = screen.left() + (screen.width() - outerSize.width()) / 2;
    const int top = screen.top() + (screen.height() - outerSize.height()) / 2;
    // Pulled back from the right and bottom first, so that the left and top edges win when the
    // window is larger than the free area.
    return {std::max(std::min(left, available.left() + available.width() - outerSize.width()), available.left()),
            std::max(std::min(top, available.top() + available.height() - outerSize.height()), available.top())};
}

void placeOnPrimaryScreen(QWidget& window, QSize outerSize) {
    // A top-level window's position is that of its frame.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(openingPlace(screen->geometry(), screen->availableGeometry(), outerSize));
}

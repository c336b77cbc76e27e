#pragma once

// Where the program's windows open: centred on the screen, but never with their top strip (the
// drawn title strip, or the window manager's caption bar) out of reach. A window larger than its
// screen (at 2× on a small screen) keeps its top-left corner at the top-left of the area the
// panels leave free.

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// The top-left corner of a window of `outerSize` on a screen of `screen`, of which panels leave
// `available` free: centred on the screen, then moved back inside `available` as far as it fits
// there, and never left of or above it.
QPoint openingPlace(const QRect& screen, const QRect& available, QSize outerSize);

// Moves the top-level `window`, whose outer size (frame included) is `outerSize`, to its opening
// place on the primary screen.
void placeOnPrimaryScreen(QWidget& window, QSize outerSize);

/*
 * Moves a top-level window when it is dragged by its background or by a watched part. begin first
 * asks the window system to move the window. Only when that is not allowed or is refused does it
 * record the offset between the pointer and the window, which follow applies until end. The event
 * filter turns the watched press, move and release events into these calls.
 */
#include "app/window_drag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

WindowDragger::WindowDragger(QWidget& window) : QObject(&window), window_(window) {}

void WindowDragger::watch(QWidget& part) { part.installEventFilter(this); }

void WindowDragger::begin(QPoint globalPos, bool allowSystemMove) {
    QWindow* handle = window_.windowHandle();
    // When the system move starts, pressOffset_ stays empty, so follow and the filter leave later
    // moves alone.
    if (allowSystemMove && handle && handle->startSystemMove()) return;
    // E.g. a press at (500,300) with the window at (400,250) gives the offset (100,50), and a move
    // to (520,310) puts the window at (420,260).
    pressOffset_ = globalPos - window_.pos();
}

void WindowDragger::follow(QPoint globalPos) {
    if (pressOffset_) window_.move(globalPos - *pressOffset_);
}

bool WindowDragger::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint global = mouse->globalPosition().toPoint();
    switch (type) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton) return false;
        // Presses that reach the window from a child belong to that child, not to the background.
        if (watched == &window_ && window_.childAt(mouse->position().toPoint())) return false;
        begin(global, true);
        // Returning true consumes the event, so the watched part does not also handle it.
        return true;
    case QEvent::MouseMove:
        if (!pressOffset_) return false;
        follow(global);
        return true;
    // Only a mouse button release reaches here.
    default:
        if (!pressOffset_ || mouse->button() != Qt::LeftButton) return false;
        end();
        return true;
    }
}

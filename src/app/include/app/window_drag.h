#pragma once

// Moves a borderless window by dragging one of its parts, as a caption bar would: through the
// window manager when there is one, by hand from the mouse events otherwise (startSystemMove
// fails without a window manager, in Xvfb and on some desktops).

#include <QObject>
#include <QPoint>

#include <optional>

class QWidget;

class WindowDragger final : public QObject {
public:
    explicit WindowDragger(QWidget& window);

    // A left-button press on `part` (the window itself: its bare background only) starts a move.
    void watch(QWidget& part);

    // A left-button press at `globalPos` starts a move; `allowSystemMove` false keeps the mouse
    // events with the pressed widget (the caller then needs to see the release).
    void begin(QPoint globalPos, bool allowSystemMove);
    void follow(QPoint globalPos);
    void end() { pressOffset_.reset(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    std::optional<QPoint> pressOffset_;  // from the window's corner to the pointer, while moving by hand
};

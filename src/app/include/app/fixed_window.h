#pragma once

// The frame of the help and decryption windows: a top-level window without owner (so it has its
// own taskbar button and may outlive the main window), of fixed size, centred on the screen, with
// a caption bar and a close box only. Escape closes it.

#include <QPointer>
#include <QWidget>

#include <memory>
#include <utility>

class QKeyEvent;
class QRect;

class FixedWindow : public QWidget {
    Q_OBJECT

public:
    // `outerSize` is the size of the whole window, the window manager's frame included; the
    // controls keep their places in what the frame leaves inside. Without a frame the inside is
    // the whole size.
    FixedWindow(const QString& caption, QSize outerSize);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The frame is known only once the window manager has put it around the window, and it may
    // change later (another theme): the inside then shrinks or grows to keep the outer size.
    void fitInsideFrame();

    QSize outerSize_;
};

// Names a control after its form name and puts it at its place in the parent.
void placeControl(QWidget& control, const char* name, const QRect& place);

// Shows a window, restoring it first when minimised, and brings it to the front.
void bringToFront(QWidget& window);

// Opens the one window of its kind kept in `slot`, or brings it to the front when it is open.
// The window deletes itself when closed, which empties the slot.
template <typename Window, typename... Args>
void showSingleWindow(QPointer<Window>& slot, Args&&... args) {
    if (!slot) {
        auto window = std::make_unique<Window>(std::forward<Args>(args)...);
        window->setAttribute(Qt::WA_DeleteOnClose);
        slot = window.release();  // from here Qt deletes it when it closes
    }
    bringToFront(*slot);
}

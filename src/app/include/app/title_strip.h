#pragma once

// 画板1: the drawn title strip across the top of the borderless main window, with the title, an
// exit box and a help box. The box under the pointer turns red; a press drags the window and,
// on release, acts on the box that was pressed. For the keyboard and assistive technology each box
// is also a button ("EST 退出", "关于 帮助") that takes the focus by Tab and acts on Space or Enter.

#include <QAbstractButton>
#include <QWidget>

#include <optional>

struct SharedState;
class QPainter;
class WindowDragger;

// A box of the strip as a button: the strip draws the box and takes its mouse presses, the button
// adds the focus, Space and Enter, and a dotted outline around the box while it has the focus.
class TitleBoxButton final : public QAbstractButton {
    Q_OBJECT
public:
    TitleBoxButton(const QString& name, QWidget* strip);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

class TitleStrip final : public QWidget {
    Q_OBJECT
public:
    enum class Box { none, exit, help };

    TitleStrip(const SharedState& state, WindowDragger& dragger, QWidget* parent);

    // The title written at the strip's top left: the program's name and its version, "V2.0" for 2.0.0.
    static QString title();

    // The box hit at a point of the strip; the boxes are only looked at where x > 600 and y <= 37.
    Box boxAt(QPoint point) const;
    bool isHighlighted(Box box) const;
    // The button of a box: "EST 退出" or "关于 帮助".
    TitleBoxButton& boxButton(Box box) const { return box == Box::exit ? *exitButton_ : *helpButton_; }

    // Pointer movement over the strip: a hit box turns red, a point outside both boxes in the
    // boxes' region repaints the strip in its normal colours, anything else changes nothing.
    void trackTitleStripHover(QPoint point);
    // After the drag that a press starts: ends the program or opens help when the press was on a box.
    void pressTitleStrip(QPoint point);

signals:
    void exitBoxPressed();
    void helpBoxPressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct BoxShape;
    BoxShape shape(Box box) const;
    // The whole strip in its normal colours, over the background the toolkit has filled.
    void paintTitleStrip(QPainter& painter) const;
    void drawBox(QPainter& painter, Box box, const QColor& colour) const;

    const SharedState& state_;
    WindowDragger& dragger_;
    bool exitRed_ = false;
    bool helpRed_ = false;
    std::optional<QPoint> pressedAt_;
    TitleBoxButton* exitButton_;
    TitleBoxButton* helpButton_;
};

#include "app/title_strip.h"

#include "app/focus_outline.h"
#include "app/shared_state.h"
#include "app/ui_colours.h"
#include "app/ui_fonts.h"
#include "app/window_drag.h"
#include "bt2magnet/version.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kBoxRegionLeft = 600;   // the boxes are looked at only right of this
constexpr int kBoxRegionBottom = 37;  // and not below this
// The focus outline of a box's button runs this far outside the box's own outline.
constexpr int kFocusMargin = 2;

// Writes a text with its top-left corner at a point.
void writeText(QPainter& painter, QPoint at, const QString& text) {
    painter.drawText(QRect(at, QSize(1000, 100)), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
}

}  // namespace

// A box's corners (right and bottom excluded), its two texts and where they start.
struct TitleStrip::BoxShape {
    QPoint topLeft;
    QPoint bottomRight;
    QString firstText;
    QPoint firstAt;
    QString secondText;
    QPoint secondAt;
};

TitleBoxButton::TitleBoxButton(const QString& name, QWidget* strip) : QAbstractButton(strip) {
    setText(name);
    setFocusPolicy(Qt::TabFocus);
    // The strip itself hit-tests the box, highlights it and drags the window from it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TitleBoxButton::paintEvent(QPaintEvent*) {
    // The box itself is the strip's drawing: the button only adds the focus.
    if (hasFocus()) paintFocusOutline(*this);
}

void TitleBoxButton::keyPressEvent(QKeyEvent* event) {
    // Enter acts as Space does, as on the window's other buttons.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier)
        click();
    else
        QAbstractButton::keyPressEvent(event);
}

TitleStrip::TitleStrip(const SharedState& state, WindowDragger& dragger, QWidget* parent)
    : QWidget(parent),
      state_(state),
      dragger_(dragger),
      exitButton_(new TitleBoxButton(QStringLiteral("EST 退出"), this)),
      helpButton_(new TitleBoxButton(QStringLiteral("关于 帮助"), this)) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(title());
    connect(exitButton_, &QAbstractButton::clicked, this, &TitleStrip::exitBoxPressed);
    connect(helpButton_, &QAbstractButton::clicked, this, &TitleStrip::helpBoxPressed);
}

QString TitleStrip::title() { return QStringLiteral("翎川BT转磁力链接工具 V" BT2MAGNET_VERSION_SHORT); }

TitleStrip::BoxShape TitleStrip::shape(Box box) const {
    const int w = width();
    if (box == Box::exit)
        return {{w - 35, 5}, {w - 5, 35}, QStringLiteral("EST"), {w - 29, 6}, QStringLiteral("退出"), {w - 33, 20}};
    return {{w - 70, 5}, {w - 40, 35}, QStringLiteral("关于"), {w - 68, 8}, QStringLiteral("帮助"), {w - 68, 20}};
}

TitleStrip::Box TitleStrip::boxAt(QPoint point) const {
    if (point.x() <= kBoxRegionLeft || point.y() > kBoxRegionBottom) return Box::none;
    for (const Box box : {Box::exit, Box::help}) {
        const BoxShape s = shape(box);
        // Strict bounds: the outline's own left and top are outside, and so is y = 0.
        if (s.topLeft.x() < point.x() && point.x() < s.bottomRight.x() && 0 < point.y() &&
            point.y() < s.bottomRight.y())
            return box;
    }
    return Box::none;
}

bool TitleStrip::isHighlighted(Box box) const {
    return box == Box::exit ? exitRed_ : box == Box::help ? helpRed_ : false;
}

void TitleStrip::trackTitleStripHover(QPoint point) {
    if (point.x() <= kBoxRegionLeft || point.y() > kBoxRegionBottom) return;
    switch (boxAt(point)) {
    case Box::exit:
        exitRed_ = true;
        break;
    case Box::help:
        helpRed_ = true;
        break;
    case Box::none:
        exitRed_ = helpRed_ = false;
        break;
    }
    update();
}

void TitleStrip::pressTitleStrip(QPoint point) {
    switch (boxAt(point)) {
    case Box::exit:
        emit exitBoxPressed();
        break;
    case Box::help:
        emit helpBoxPressed();
        break;
    case Box::none:
        break;
    }
}

void TitleStrip::drawBox(QPainter& painter, Box box, const QColor& colour) const {
    const BoxShape s = shape(box);
    painter.setPen(colour);
    painter.setBrush(colourFromReference(colours::strip));
    // The outline covers the corners' right and bottom minus one, as the rectangle primitive does.
    const QPoint size = s.bottomRight - s.topLeft - QPoint(1, 1);
    painter.drawRect(s.topLeft.x(), s.topLeft.y(), size.x(), size.y());
    writeText(painter, s.firstAt, s.firstText);
    writeText(painter, s.secondAt, s.secondText);
}

void TitleStrip::paintTitleStrip(QPainter& painter) const {
    if (state_.titleFont) painter.setFont(toQFont(*state_.titleFont));
    painter.setPen(colourFromReference(colours::black));
    writeText(painter, {5, 5}, title());
    drawBox(painter, Box::exit, colourFromReference(colours::white));
    drawBox(painter, Box::help, colourFromReference(colours::white));
}

void TitleStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), colourFromReference(colours::strip));
    paintTitleStrip(painter);
    const QColor red = colourFromReference(colours::highlight);
    if (exitRed_) drawBox(painter, Box::exit, red);
    if (helpRed_) drawBox(painter, Box::help, red);
}

void TitleStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint point = event->position().toPoint();
    pressedAt_ = point;
    // A press on a box must see its release, so that box is moved by hand rather than by the
    // window manager, which would keep the release to itself.
    dragger_.begin(event->globalPosition().toPoint(), boxAt(point) == Box::none);
}

void TitleStrip::mouseMoveEvent(QMouseEvent* event) {
    if (pressedAt_) dragger_.follow(event->globalPosition().toPoint());
    trackTitleStripHover(event->position().toPoint());
}

void TitleStrip::resizeEvent(QResizeEvent*) {
    // The boxes keep their distance from the right end of the strip.
    for (const Box box : {Box::exit, Box::help}) {
        const BoxShape s = shape(box);
        boxButton(box).setGeometry(QRect(s.topLeft, s.bottomRight - QPoint(1, 1))
                                       .adjusted(-kFocusMargin, -kFocusMargin, kFocusMargin, kFocusMargin));
    }
}

void TitleStrip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressedAt_) return;
    const QPoint pressed = *pressedAt_;
    pressedAt_.reset();
    dragger_.end();
    pressTitleStrip(pressed);
}

#pragma once

// A dotted outline over a control's own frame while it has the keyboard focus, for controls whose
// style shows no focus of their own (a read-only text box, an empty table). The frame keeps its
// place and size, and without the focus the control looks as it always does.

#include <QColor>
#include <QEvent>
#include <QWidget>

// Draws a dotted outline along the widget's outermost pixels: black dots, and between them `gaps`
// when it is a colour, else what was there.
void paintFocusOutline(QWidget& widget, const QColor& gaps = {});

template <typename Control>
class FocusOutlined : public Control {
public:
    using Control::Control;

protected:
    // The frame of a scroll area is painted by its event handler, not by paintEvent (which paints
    // the viewport): the outline goes on after it. White between the dots shows them on a black
    // frame as on a grey one.
    bool event(QEvent* event) override {
        const bool handled = Control::event(event);
        if (event->type() == QEvent::Paint && this->hasFocus()) paintFocusOutline(*this, Qt::white);
        return handled;
    }
};

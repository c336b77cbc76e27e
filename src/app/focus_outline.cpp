#include "app/focus_outline.h"

#include "app/ui_colours.h"

#include <QPainter>

void paintFocusOutline(QWidget& widget, const QColor& gaps) {
    QPainter painter(&widget);
    const QRect outline = widget.rect().adjusted(0, 0, -1, -1);
    if (gaps.isValid()) {
        painter.setPen(gaps);
        painter.drawRect(outline);
    }
    // Black dots, as the focus of the title strip's buttons and check boxes.
    painter.setPen(QPen(colourFromReference(colours::black), 1, Qt::DotLine));
    painter.drawRect(outline);
}

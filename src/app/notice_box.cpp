#include "app/notice_box.h"

#include <QEvent>
#include <QFontMetrics>

#include <algorithm>

namespace {

// Room between the text and the box's left edge, and at least above and below it.
constexpr int kPadding = 4;

}  // namespace

NoticeBox::NoticeBox(QWidget* parent) : QPlainTextEdit(parent) {
    // The document's own margin lies above the first line only: scrolled, the lines start higher.
    document()->setDocumentMargin(0);
    // The margins around the text are white like the text area; the frame keeps its colour.
    setBackgroundRole(QPalette::Base);
    setForegroundRole(QPalette::WindowText);
    setAutoFillBackground(true);
    fitWholeLines();
}

void NoticeBox::fitWholeLines() {
    // Lines are laid out with their leading, one line spacing apart.
    const int line = std::max(1, fontMetrics().lineSpacing());
    const int height = contentsRect().height();
    const int lines = std::max(1, (height - 2 * kPadding) / line);
    const int spare = std::max(0, height - lines * line);
    setViewportMargins(kPadding, spare / 2, 0, spare - spare / 2);
}

void NoticeBox::resizeEvent(QResizeEvent* event) {
    fitWholeLines();
    QPlainTextEdit::resizeEvent(event);
}

void NoticeBox::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) fitWholeLines();
}

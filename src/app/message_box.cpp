#include "app/message_box.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace {

// Room left on the screen around the box for the window manager's frame and title bar.
constexpr int kFrameRoom = 16;
constexpr int kTitleBarRoom = 48;

}  // namespace

MessageBox::MessageBox(const QString& caption, const QString& text, QWidget* parent)
    : QMessageBox(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent), text_(new QTextEdit(this)) {
    setWindowModality(Qt::ApplicationModal);
    text_->setObjectName(QStringLiteral("消息文字"));
    text_->setFrameShape(QFrame::NoFrame);
    text_->setReadOnly(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text_->setFocusPolicy(Qt::NoFocus);
    text_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Wrapped at the width the box was sized for, which the document was measured at.
    text_->setLineWrapMode(QTextEdit::FixedPixelWidth);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    text_->document()->setDocumentMargin(0);
    // Drawn on the box's own background, as the label was.
    text_->viewport()->setAutoFillBackground(false);
    text_->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

    // The text takes the label's place; the hidden label keeps the text for text() and Ctrl+C.
    auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(layout());
    int row = 0, column = 1, rows = 1, columns = 1;
    if (label && grid && grid->indexOf(label) >= 0)
        grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
    if (label) label->hide();
    if (grid) grid->addWidget(text_, row, column, rows, columns);
    // Sized now, so that the box is centred at its final size when it opens.
    fit();
}

int MessageBox::titleRoom(const QString& caption) {
    // The window manager draws the title in a font of its own, which Qt cannot ask for: it is
    // measured in the larger of the application's font and the desktop's title font, bold. Beside
    // it the title bar holds the window's icon and up to three buttons, each about a square as
    // high as the bar (a line and some padding), and a line's height of room on each side.
    int room = 0;
    for (QFont font : {QApplication::font(), QFontDatabase::systemFont(QFontDatabase::TitleFont)}) {
        font.setBold(true);
        const QFontMetrics metrics(font);
        room = std::max(room, metrics.horizontalAdvance(caption) + 4 * (metrics.height() + 10) + 2 * metrics.height());
    }
    return room;
}

void MessageBox::fit() {
    ensurePolished();
    const QRect screen = this->screen()->availableGeometry();
    // The layout tells what the box holds beside the text (margins, indent, spacing) and what it
    // needs without it (the button).
    constexpr int kProbeWidth = 4096;
    text_->setFixedSize(kProbeWidth, 0);
    const QSize besideText = layout()->totalMinimumSize() - QSize(kProbeWidth, 0);
    text_->setFixedWidth(0);
    const int withoutText = layout()->totalMinimumSize().width();

    int longestLine = 0;
    const QFontMetrics metrics(text_->font());
    for (const QString& line : text_->toPlainText().split(u'\n'))
        longestLine = std::max(longestLine, metrics.horizontalAdvance(line));
    // Room for the caret that the text box keeps at the end of a line.
    longestLine += text_->cursorWidth() + 1;
    const int boxWidth = std::min(std::max({longestLine + besideText.width(), titleRoom(windowTitle()), withoutText}),
                                  screen.width() - 2 * kFrameRoom);
    const int textWidth = boxWidth - besideText.width();
    const int maxTextHeight = screen.height() - kTitleBarRoom - besideText.height();
    auto heightWrappedAt = [this](int width) {
        text_->setLineWrapColumnOrWidth(width);
        text_->document()->setTextWidth(width);
        return static_cast<int>(std::ceil(text_->document()->size().height()));
    };
    int textHeight = heightWrappedAt(textWidth);
    // A text taller than the screen scrolls, and leaves room for the scroll bar.
    if (textHeight > maxTextHeight)
        textHeight = heightWrappedAt(textWidth - text_->verticalScrollBar()->sizeHint().width());
    text_->setFixedSize(textWidth, std::min(textHeight, maxTextHeight));
    setFixedSize(boxWidth, layout()->totalMinimumSize().height());
}

bool MessageBox::event(QEvent* event) {
    // Qt sizes the box anew when it opens and whenever its layout asks: the box's own size goes
    // over that each time.
    const bool handled = QMessageBox::event(event);
    if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest) {
        fit();
        QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
    }
    return handled;
}

/*
 * Measures how many pixels each fixed text of the main, decryption and help windows reaches past
 * the room it is drawn in. Every measurement goes through fit, which compares QFontMetrics sizes
 * with a room size. The add helpers differ only in how they find that room: a style's content
 * rectangle, a label's contents, a header section less its margins, fixed points of the title
 * strip, or a tree item's place in its viewport. measureTextOverflows gathers them in a fixed
 * order, and overflowing and totalOverflow filter and sum that list.
 */
#include "support/text_fit.h"

#include "app/decryption_window.h"
#include "app/help_window.h"
#include "app/main_window.h"
#include "app/title_strip.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTreeWidget>

#include <algorithm>
#include <numeric>

namespace {

// Both overflows are clamped at zero, so a text that fits leaves no negative credit: a 120-pixel
// text in a 100-by-20 room with a 16-pixel line gives width 20 and height 0.
TextOverflow fit(const QString& control, const QString& text, const QFont& font, QSize room) {
    const QFontMetrics metrics(font);
    return {control, text, std::max(0, metrics.horizontalAdvance(text) - room.width()),
            std::max(0, metrics.height() - room.height())};
}

// Prefixing the window caption keeps apart same-named controls of different windows, such as the
// 标签1 measured in both the main and the decryption window.
QString controlName(const QWidget& window, const char* name) {
    return window.windowTitle() + QLatin1Char('/') + QString::fromUtf8(name);
}

// The room the style leaves a button's or check box's text, inside its border and beside its
// indicator.
QSize buttonTextRoom(const QAbstractButton& button) {
    // initFrom takes the widget's rectangle, state and font metrics but not its text, so the text
    // is set before the style is asked for the contents rectangle.
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    // A check box's text sits beside its indicator and a push button's inside its frame, so the
    // two kinds ask the style for different sub-elements.
    const bool checkBox = qobject_cast<const QCheckBox*>(&button) != nullptr;
    const QRect room = button.style()->subElementRect(
        checkBox ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option, &button);
    return room.size();
}

void addButton(std::vector<TextOverflow>& out, const QWidget& window, const char* name, const QAbstractButton& button) {
    out.push_back(fit(controlName(window, name), button.text(), button.font(), buttonTextRoom(button)));
}

void addLabel(std::vector<TextOverflow>& out, const QWidget& window, const char* name, const QLabel& label) {
    out.push_back(fit(controlName(window, name), label.text(), label.font(), label.contentsRect().size()));
}

void addHeaders(std::vector<TextOverflow>& out, const QWidget& window, const char* name, const QTableView& view) {
    const QHeaderView& header = *view.horizontalHeader();
    // PM_HeaderMargin is taken on both sides of a section's text; the room's height is the whole
    // header's.
    const int margins = 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    for (int column = 0; column < header.count(); ++column) {
        // Header texts come from the view's model, so each view must have a model set.
        const QString text = view.model()->headerData(column, Qt::Horizontal).toString();
        out.push_back(fit(controlName(window, name), text, header.font(),
                          {header.sectionSize(column) - margins, header.height()}));
    }
}

// The strip's texts start at fixed points; each has room up to the next thing drawn right of it
// or below it (a box outline, the next line, the buttons).
void addTitleStrip(std::vector<TextOverflow>& out, const MainWindow& main, const QFont& font) {
    // Each room runs from a text's start point up to its roomEnd, so with a strip 400 pixels wide
    // the title gets 325 by 23 pixels.
    const int w = main.controls().strip->width();
    struct Text {
        const char* name;
        QString text;
        QPoint at;
        QPoint roomEnd;  // right and bottom limits, excluded
    };
    const Text texts[] = {
        {"画板1 title", TitleStrip::title(), {5, 5}, {w - 70, 28}},
        {"画板1 exit box", QStringLiteral("EST"), {w - 29, 6}, {w - 6, 20}},
        {"画板1 exit box", QStringLiteral("退出"), {w - 33, 20}, {w - 6, 34}},
        {"画板1 help box", QStringLiteral("关于"), {w - 68, 8}, {w - 41, 20}},
        {"画板1 help box", QStringLiteral("帮助"), {w - 68, 20}, {w - 41, 34}},
    };
    for (const Text& t : texts)
        out.push_back(
            fit(controlName(main, t.name), t.text, font, {t.roomEnd.x() - t.at.x(), t.roomEnd.y() - t.at.y()}));
}

// A tree item's text starts right of its indentation and the item margin.
void addTopics(std::vector<TextOverflow>& out, const HelpWindow& help) {
    const auto* tree = help.findChild<QTreeWidget*>(QStringLiteral("树型框1"));
    const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
    // The tree must be a child named 树型框1; the iterator takes a non-const tree, hence the cast,
    // and visits every item, children included.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it) {
        const QRect item = tree->visualItemRect(*it);
        out.push_back(fit(controlName(help, "树型框1"), (*it)->text(0), tree->font(),
                          {tree->viewport()->width() - item.left() - 2 * margin, item.height()}));
    }
}

}  // namespace

std::vector<TextOverflow> measureTextOverflows(const MainWindow& main, const QFont& titleFont,
                                               const DecryptionWindow& decryption, const HelpWindow& help) {
    // The order here is the order overflowing keeps: title strip, main-window buttons, labels and
    // list headers, then the decryption window, then the help topics.
    std::vector<TextOverflow> out;
    const MainWindow::Controls& c = main.controls();
    addTitleStrip(out, main, titleFont);
    addButton(out, main, "单转按钮", *c.singleButton);
    addButton(out, main, "批转按钮", *c.batchButton);
    addButton(out, main, "解密按钮", *c.decryptButton);
    addButton(out, main, "加密选择框", *c.encryptCheckBox);
    addButton(out, main, "加名称选择框", *c.namesCheckBox);
    addLabel(out, main, "标签1", *c.passwordLabel);
    addLabel(out, main, "透明标签1", *c.arrowLabel);
    addLabel(out, main, "透明标签4", *c.thanksLabel);
    addHeaders(out, main, "超级列表框1", *c.sourceList);
    addHeaders(out, main, "超级列表框2", *c.linkTable);

    addLabel(out, decryption, "标签1", *decryption.findChild<QLabel*>(QStringLiteral("标签1")));
    addButton(out, decryption, "按钮1", *decryption.findChild<QPushButton*>(QStringLiteral("按钮1")));
    addLabel(out, decryption, "标签2", *decryption.findChild<QLabel*>(QStringLiteral("标签2")));
    addButton(out, decryption, "按钮2", *decryption.findChild<QPushButton*>(QStringLiteral("按钮2")));
    addTopics(out, help);
    return out;
}

std::vector<TextOverflow> overflowing(const std::vector<TextOverflow>& all) {
    std::vector<TextOverflow> out;
    std::copy_if(all.begin(), all.end(), std::back_inserter(out), [](const TextOverflow& o) { return o.total() > 0; });
    return out;
}

int totalOverflow(const std::vector<TextOverflow>& all) {
    // Every width and height is at least zero, so the sum is zero exactly when nothing overflows;
    // two texts over by 3 and 5 pixels give 8.
    return std::accumulate(all.begin(), all.end(), 0, [](int sum, const TextOverflow& o) { return sum + o.total(); });
}

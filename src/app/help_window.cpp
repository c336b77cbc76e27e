#include "app/help_window.h"

#include "app/help_texts.h"

#include <QPalette>
#include <QStyleFactory>

#include <memory>

namespace {

QString toQString(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

void setBlackOnWhite(QWidget& control) {
    QPalette palette = control.palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    control.setPalette(palette);
}

// Adds a topic at the top level, or below `parent`; the tree owns the item.
QTreeWidgetItem* addTopic(QTreeWidget& tree, QTreeWidgetItem* parent, std::string_view title) {
    auto item = std::make_unique<QTreeWidgetItem>(QStringList{toQString(title)});
    QTreeWidgetItem* added = item.get();
    if (parent)
        parent->addChild(item.release());
    else
        tree.addTopLevelItem(item.release());
    return added;
}

}  // namespace

HelpWindow::HelpWindow() : FixedWindow(QStringLiteral("使用帮助"), QSize(519, 359)) {
    placeControl(topicTree_, "树型框1", QRect(8, 8, 144, 312));
    topicTree_.setAccessibleName(QStringLiteral("帮助目录"));
    topicTree_.setFrameShape(QFrame::NoFrame);
    topicTree_.setHeaderHidden(true);
    // Expand buttons for the items below the top level only, as a tree without root lines has.
    topicTree_.setRootIsDecorated(false);
    // The classic style draws the dotted lines that connect the items.
    treeStyle_.reset(QStyleFactory::create(QStringLiteral("Windows")));
    if (treeStyle_) topicTree_.setStyle(treeStyle_.get());
    setBlackOnWhite(topicTree_);

    using namespace help_topics;
    addTopic(topicTree_, nullptr, kAbout);
    QTreeWidgetItem* help = addTopic(topicTree_, nullptr, kHelp);
    for (std::string_view topic : {kMakingLinks, kEncryption, kNames, kDecryption}) addTopic(topicTree_, help, topic);
    help->setExpanded(true);

    placeControl(topicText_, "编辑框1", QRect(152, 8, 352, 312));
    topicText_.setAccessibleName(QStringLiteral("帮助内容"));
    topicText_.setFrameShape(QFrame::NoFrame);
    topicText_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    topicText_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setBlackOnWhite(topicText_);

    // With the text box as context, the tree's last signals while the window is torn down go nowhere.
    connect(&topicTree_, &QTreeWidget::currentItemChanged, &topicText_,
            [this](const QTreeWidgetItem* current) { showHelpTopic(current); });
    initHelpWindow();
}

void HelpWindow::initHelpWindow() { topicText_.setPlainText(toQString(aboutText())); }

void HelpWindow::showHelpTopic(const QTreeWidgetItem* current) {
    if (!current) return;
    if (const std::string* text = helpTopicText(current->text(0).toStdString()))
        topicText_.setPlainText(toQString(*text));
}

void showHelpWindow(QPointer<HelpWindow>& slot) { showSingleWindow(slot); }

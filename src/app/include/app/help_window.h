#pragma once

// The help window: a tree of topics on the left, the selected topic's text on the right.

#include "app/fixed_window.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QStyle>
#include <QTreeWidget>

#include <memory>

class HelpWindow final : public FixedWindow {
    Q_OBJECT

public:
    HelpWindow();

private:
    void initHelpWindow();
    void showHelpTopic(const QTreeWidgetItem* current);

    std::unique_ptr<QStyle> treeStyle_;  // outlives the tree that draws with it
    QTreeWidget topicTree_{this};        // 树型框1
    QPlainTextEdit topicText_{this};     // 编辑框1
};

// Opens the help window, or brings the open one to the front with its text as it is. `slot` is
// the caller's: it holds the one help window while it is open.
void showHelpWindow(QPointer<HelpWindow>& slot);

#pragma once

// The view of a result table (超级列表框1, 超级列表框2) as the keyboard and the mouse need it:
// Tab into the table selects a row, so that Ctrl+C and the menu keys have one to act on; a
// click on a wide cell never slides the columns sideways; the focus shows on the frame, also
// while the table is empty.

#include "app/focus_outline.h"

#include <QTableView>

class ResultTableView final : public FocusOutlined<QTableView> {
public:
    explicit ResultTableView(QWidget* parent);

    // Rows scroll into view as ever; sideways only a column that is wholly out of sight does.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void focusInEvent(QFocusEvent* event) override;
};

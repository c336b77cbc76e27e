#include "app/result_table_view.h"

#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QScrollBar>

ResultTableView::ResultTableView(QWidget* parent) : FocusOutlined<QTableView>(parent) {}

void ResultTableView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // A click on the link column, wider than what is left of the view, would otherwise slide it
    // into full view and push 种子位置 out of sight.
    const int left = index.isValid() ? columnViewportPosition(index.column()) : -1;
    const bool columnInSight = left + columnWidth(index.column()) > 0 && left < viewport()->width();
    const int sideways = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (columnInSight) horizontalScrollBar()->setValue(sideways);
}

void ResultTableView::focusInEvent(QFocusEvent* event) {
    // The view makes its first row current when it has none, but selects nothing.
    QTableView::focusInEvent(event);
    if (event->reason() != Qt::TabFocusReason && event->reason() != Qt::BacktabFocusReason) return;
    QItemSelectionModel* selection = selectionModel();
    if (!selection || selection->hasSelection() || model()->rowCount() == 0) return;
    const QModelIndex current = currentIndex();
    const QModelIndex row = current.isValid() ? current : model()->index(0, 0);
    selection->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

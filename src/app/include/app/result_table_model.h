#pragma once

// Shows a ResultTable of the core in a QTableView: the rows stay in the core (as bytes, for the
// export) and are decoded only for the rows on screen; the view follows through the listener.

#include "rows/result_table.h"

#include <QAbstractTableModel>
#include <QString>

#include <vector>

class QTableView;

class ResultTableModel final : public QAbstractTableModel, private ResultTable::Listener {
    Q_OBJECT
public:
    // How a column's bytes become text on screen.
    enum class CellText { fileSystemPath, gb18030Name, ascii };
    struct Column {
        QString title;
        int width;
        CellText text;
    };

    ResultTableModel(ResultTable& table, std::vector<Column> columns, QObject* parent);
    ~ResultTableModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Report style: column widths and titles, whole rows selected, several at once, no sorting.
    void setUpView(QTableView& view);

private:
    void tableCleared() override;
    void rowAppended(int row) override;
    void cellChanged(int row, int column) override;

    ResultTable& table_;
    std::vector<Column> columns_;
    int rows_ = 0;  // the rows the view has been told about
};

// The columns of 超级列表框1 and 超级列表框2.
std::vector<ResultTableModel::Column> sourceListColumns();
std::vector<ResultTableModel::Column> linkTableColumns();

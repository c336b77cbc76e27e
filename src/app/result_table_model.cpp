/*
 * Shows a ResultTable's cells to Qt item views as a flat, read-only table, turning each column's
 * stored bytes into text according to the column's CellText kind. The model registers as the
 * table's listener when built and unregisters when destroyed. The table's calls (cleared, row
 * appended, cell changed) update the cached row count rows_ and send Qt's reset, insert and
 * dataChanged signals. setUpView attaches the model to a QTableView and configures it, and two
 * free functions supply the column sets.
 */
#include "app/result_table_model.h"

#include "app/qt_ports.h"
#include "text/text_encoding.h"

#include <QHeaderView>
#include <QTableView>

ResultTableModel::ResultTableModel(ResultTable& table, std::vector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), table_(table), columns_(std::move(columns)), rows_(table.rowCount()) {
    table_.setListener(this);
}

// Unregisters so the table no longer calls into a model that is gone.
ResultTableModel::~ResultTableModel() { table_.setListener(nullptr); }

// A valid parent gets zero rows, which keeps the model a flat table with no child rows.
int ResultTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int ResultTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const {
    // The tooltip returns the same text as the display, so a cell cut off by its column width can
    // be read whole.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
    const std::string& bytes = table_.cell(index.row(), index.column());
    switch (columns_[static_cast<std::size_t>(index.column())].text) {
    case CellText::fileSystemPath:
        return fromFileSystemBytes(bytes);
    case CellText::gb18030Name:
        return QString::fromStdString(displayTextFromGb18030(bytes));
    case CellText::ascii:
        // Latin-1 maps each byte to one character, so no byte is dropped or merged.
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    // Reached only when the column's text value is none of the listed kinds.
    return {};
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(columns_.size()))
        return {};
    return columns_[static_cast<std::size_t>(section)].title;
}

void ResultTableModel::setUpView(QTableView& view) {
    view.setModel(this);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setSortingEnabled(false);
    view.setShowGrid(false);
    view.setWordWrap(false);
    view.verticalHeader()->hide();
    // Every row equally high: the view then never measures rows, which keeps a million fast.
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font's height plus 4 pixels, e.g. 16 gives 20-pixel rows.
    view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 4);
    view.horizontalHeader()->setStretchLastSection(false);
    view.horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view.horizontalHeader()->setHighlightSections(false);
    for (std::size_t column = 0; column < columns_.size(); ++column)
        view.setColumnWidth(static_cast<int>(column), columns_[column].width);
}

void ResultTableModel::tableCleared() {
    beginResetModel();
    rows_ = 0;
    endResetModel();
}

void ResultTableModel::rowAppended(int row) {
    beginInsertRows({}, row, row);
    // The row is taken as the new last row, so the count becomes row + 1; e.g. with 3 rows, row 3
    // makes rows_ 4.
    rows_ = row + 1;
    endInsertRows();
}

void ResultTableModel::cellChanged(int row, int column) {
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

std::vector<ResultTableModel::Column> sourceListColumns() {
    // A single path column, 650 pixels wide.
    return {{QStringLiteral("本地BT文件位置"), 650, ResultTableModel::CellText::fileSystemPath}};
}

std::vector<ResultTableModel::Column> linkTableColumns() {
    // Three columns: a path, a name decoded from GB18030, and a link shown as Latin-1 bytes.
    return {{QStringLiteral("种子位置"), 100, ResultTableModel::CellText::fileSystemPath},
            {QStringLiteral("名称"), 100, ResultTableModel::CellText::gb18030Name},
            {QStringLiteral("磁力链接地址"), 570, ResultTableModel::CellText::ascii}};
}

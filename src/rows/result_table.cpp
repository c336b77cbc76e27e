/*
 * Keeps each table's cells in one row-major vector with a fixed column count; rowCount is that
 * vector's size divided by the column count. Each change is made first and then reported to the
 * listener, if one is set. appendConversionRows appends one row to each of the two tables, so
 * their rows stay aligned only while both are appended and cleared together.
 */
#include "rows/result_table.h"

#include <optional>

namespace {

const std::string kEmptyCell;

// Where a cell lies in the row-major store; none outside the table.
std::optional<std::size_t> cellIndex(int row, int column, int rowCount, int columnCount) {
    // setCell ignores a position outside the table, and cell returns the shared empty kEmptyCell
    // for it.
    if (row < 0 || row >= rowCount || column < 0 || column >= columnCount) return std::nullopt;
    // With 3 columns, row 2, column 1 lies at index 7.
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columnCount) + static_cast<std::size_t>(column);
}

}  // namespace

// A column count below 1 becomes 1, so rowCount never divides by zero.
ResultTable::ResultTable(int columnCount) : columnCount_(columnCount < 1 ? 1 : columnCount) {}

void ResultTable::clear() {
    cells_.clear();
    if (listener_) listener_->tableCleared();
}

int ResultTable::appendRow() {
    // The index is taken before the resize, so it is the old row count, which is the new row's
    // index.
    const int row = rowCount();
    cells_.resize(cells_.size() + static_cast<std::size_t>(columnCount_));
    if (listener_) listener_->rowAppended(row);
    return row;
}

void ResultTable::setCell(int row, int column, std::string text) {
    const auto index = cellIndex(row, column, rowCount(), columnCount_);
    if (!index) return;
    cells_[*index] = std::move(text);
    if (listener_) listener_->cellChanged(row, column);
}

const std::string& ResultTable::cell(int row, int column) const {
    const auto index = cellIndex(row, column, rowCount(), columnCount_);
    return index ? cells_[*index] : kEmptyCell;
}

void appendConversionRows(ResultTables& tables, const std::string& path, const std::string& name,
                          const std::string& link) {
    tables.sources.setCell(tables.sources.appendRow(), columns::sourcePath, path);
    const int row = tables.links.appendRow();
    tables.links.setCell(row, columns::linkPath, path);
    tables.links.setCell(row, columns::linkMagnet, link);
    tables.links.setCell(row, columns::linkName, name);
}

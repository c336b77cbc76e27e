/*
 * Tests ResultTable, a table of string cells whose column count is set when it is built. It also
 * tests appendConversionRows, which adds one converted file to the sources and links tables of a
 * ResultTables. ChangeLog records what a Listener is told, so the order of notifications can be
 * compared as a whole.
 */
#include "rows/result_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ChangeLog final : public ResultTable::Listener {
public:
    std::vector<std::string> changes;
    void tableCleared() override { changes.push_back("cleared"); }
    void rowAppended(int row) override { changes.push_back("row " + std::to_string(row)); }
    void cellChanged(int row, int column) override {
        changes.push_back("cell " + std::to_string(row) + "," + std::to_string(column));
    }
};

// appendRow returns the new row's index, and cells keep embedded zero bytes. Unset cells read
// empty, and reads outside the rows or columns, negative ones included, give an empty string.
// After clear the old cells read empty too.
TEST(ResultTable, RowsAreAppendedAndCellsOutsideReadEmpty) {
    ResultTable table(3);
    EXPECT_EQ(table.appendRow(), 0);
    EXPECT_EQ(table.appendRow(), 1);
    table.setCell(1, 2, "link");
    table.setCell(0, 0, std::string("a\0b", 3));
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.cell(1, 2), "link");
    EXPECT_EQ(table.cell(0, 0), std::string("a\0b", 3));
    EXPECT_EQ(table.cell(1, 0), "");
    for (const auto& [row, column] : std::vector<std::pair<int, int>>{{2, 0}, {-1, 0}, {0, 3}, {0, -1}})
        EXPECT_EQ(table.cell(row, column), "") << row << "," << column;
    table.clear();
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_EQ(table.cell(1, 2), "");
}

// Writes to a row or column that does not exist are dropped without a notification. Only the
// append, the one valid write and the clear are heard.
TEST(ResultTable, ListenerHearsEveryChangeButNotWritesOutside) {
    ResultTable table(2);
    ChangeLog log;
    table.setListener(&log);
    table.appendRow();
    table.setCell(0, 1, "x");
    table.setCell(1, 0, "outside");
    table.setCell(0, 2, "outside");
    table.clear();
    EXPECT_EQ(log.changes, (std::vector<std::string>{"row 0", "cell 0,1", "cleared"}));
}

// One call adds one row to each table. Sources is told of its path cell only, and links is told of
// columns 0, 2 and 1 in that order, an order this test pins down.
TEST(ResultTable, ConversionRowsGoToBothTablesInFixedOrder) {
    ResultTables tables;
    ChangeLog sources, links;
    tables.sources.setListener(&sources);
    tables.links.setListener(&links);
    appendConversionRows(tables, "/t/a.torrent", "name", "magnet:?xt=urn:btih:00ff");
    EXPECT_EQ(sources.changes, (std::vector<std::string>{"row 0", "cell 0,0"}));
    EXPECT_EQ(links.changes, (std::vector<std::string>{"row 0", "cell 0,0", "cell 0,2", "cell 0,1"}));
    EXPECT_EQ(tables.sources.cell(0, columns::sourcePath), "/t/a.torrent");
    EXPECT_EQ(tables.links.cell(0, columns::linkPath), "/t/a.torrent");
    EXPECT_EQ(tables.links.cell(0, columns::linkName), "name");
    EXPECT_EQ(tables.links.cell(0, columns::linkMagnet), "magnet:?xt=urn:btih:00ff");
}

}  // namespace

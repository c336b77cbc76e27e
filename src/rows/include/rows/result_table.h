#pragma once

// The two result tables: rows of byte-string cells, only ever appended, cleared as a whole.
// Paths are held in the file system's bytes, names as GB18030 bytes, links in ASCII.

#include <cstddef>
#include <string>
#include <vector>

class ResultTable {
public:
    // Told about every change, so that a view can follow the rows without copying them.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void tableCleared() = 0;
        virtual void rowAppended(int row) = 0;
        virtual void cellChanged(int row, int column) = 0;
    };

    explicit ResultTable(int columnCount);

    int columnCount() const { return columnCount_; }
    int rowCount() const { return static_cast<int>(cells_.size() / static_cast<std::size_t>(columnCount_)); }

    void clear();
    // Adds an empty row after the last one and gives its index.
    int appendRow();
    void setCell(int row, int column, std::string text);
    // An empty text for a row or column outside the table.
    const std::string& cell(int row, int column) const;

    void setListener(Listener* listener) { listener_ = listener; }

private:
    int columnCount_;
    std::vector<std::string> cells_;  // row-major
    Listener* listener_ = nullptr;
};

// Columns of the source list and the link table.
namespace columns {
inline constexpr int sourcePath = 0;
inline constexpr int linkPath = 0;
inline constexpr int linkName = 1;
inline constexpr int linkMagnet = 2;
}  // namespace columns

// The tables every conversion fills: row i of both describes the same file.
struct ResultTables {
    ResultTable sources{1};
    ResultTable links{3};
};

// One converted file: a source row with the path, then a link row whose cells are set in the
// order path, link, name.
void appendConversionRows(ResultTables& tables, const std::string& path, const std::string& name,
                          const std::string& link);

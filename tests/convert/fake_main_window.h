#pragma once

// The main window as the conversion commands see it, built from the shared fakes: every call the
// user would see lands in one log, in order.

#include "convert/conversion.h"
#include "support/fake_ports.h"

#include <string>
#include <vector>

namespace convert_testing {

using fakes::CallLog;

// Only table clears are logged, as "clear " plus the table name; appends and cell edits leave no
// entry, so rows are checked through linkRows and sourceRows.
class TableClearLog final : public ResultTable::Listener {
public:
    TableClearLog(CallLog& log, std::string name) : log_(log), name_(std::move(name)) {}
    void tableCleared() override { log_.push_back("clear " + name_); }
    void rowAppended(int) override {}
    void cellChanged(int, int) override {}

private:
    CallLog& log_;
    std::string name_;
};

struct FakeMainWindow {
    FakeMainWindow() {
        tables.sources.setListener(&sourcesLog);
        tables.links.setListener(&linksLog);
    }

    // Rows as "path | name | link", link table order.
    std::vector<std::string> linkRows() const {
        std::vector<std::string> rows;
        for (int row = 0; row < tables.links.rowCount(); ++row)
            rows.push_back(tables.links.cell(row, 0) + " | " + tables.links.cell(row, 1) + " | " +
                           tables.links.cell(row, 2));
        return rows;
    }
    std::vector<std::string> sourceRows() const {
        std::vector<std::string> rows;
        for (int row = 0; row < tables.sources.rowCount(); ++row) rows.push_back(tables.sources.cell(row, 0));
        return rows;
    }

    CallLog log;
    ResultTables tables;
    TableClearLog sourcesLog{log, "sources"};
    TableClearLog linksLog{log, "links"};
    fakes::FakeFileDialog openDialog{&log};
    fakes::FakeFolderBrowser folderBrowser{&log};
    fakes::FakeMessages messages{&log};
    fakes::FakeLabel folderLabel{&log, "label2"};
    fakes::FakeLabel fileLabel{&log, "label3"};
    fakes::FakeEventPump events{&log};
    std::string searchRootPath;
    // Declared after every part it is built from, so those members are already initialized when
    // the context receives them.
    ConversionContext context{tables,      openDialog, folderBrowser, messages,
                              folderLabel, fileLabel,  events,        searchRootPath};
};

}  // namespace convert_testing

#pragma once

// Scripted stand-ins for the ports of the conversion commands. Every call that the user would
// see lands in one shared log, in order, so a test can compare a whole command run at once.

#include "convert/conversion.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace convert_testing {

using CallLog = std::vector<std::string>;

// A single-file torrent written by hand; its info hash is the SHA-1 of the info value's bytes.
inline std::string torrentBytes(std::string_view name) {
    return "d4:infod6:lengthi1e4:name" + std::to_string(name.size()) + ":" + std::string(name) +
           "12:piece lengthi16384e6:pieces20:xxxxxxxxxxxxxxxxxxxxee";
}
// Info hash of torrentBytes("abcd") (SHA-1 of the info value, by Python's hashlib).
inline constexpr const char* kAbcdHash = "f492aab55f2bd2257fe0587b617abfa00338db85";

class ScriptedFileDialog final : public FileDialogPort {
public:
    explicit ScriptedFileDialog(CallLog& log) : log_(log) {}
    // Each run takes the next answer: a path confirms it, none cancels.
    std::deque<std::optional<std::string>> answers;

    bool run() override {
        log_.push_back("dialog");
        std::optional<std::string> answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        if (answer) fileName_ = *answer;
        return answer.has_value();
    }
    std::string fileName() const override { return fileName_; }

private:
    CallLog& log_;
    std::string fileName_;
};

class ScriptedFolderBrowser final : public FolderBrowserPort {
public:
    explicit ScriptedFolderBrowser(CallLog& log) : log_(log) {}
    std::deque<std::string> answers;  // an empty answer, or none left, is a cancel

    std::string chooseFolder(const std::string& prompt) override {
        log_.push_back("browse: " + prompt);
        if (answers.empty()) return {};
        std::string answer = answers.front();
        answers.pop_front();
        return answer;
    }

private:
    CallLog& log_;
};

class RecordingMessages final : public MessagePort {
public:
    explicit RecordingMessages(CallLog& log) : log_(log) {}
    void showMessage(const std::string& text, const std::string& caption) override {
        log_.push_back("message: " + text + " | " + caption);
    }

private:
    CallLog& log_;
};

class RecordingLabel final : public LabelPort {
public:
    RecordingLabel(CallLog& log, std::string name) : log_(log), name_(std::move(name)) {}
    void setText(const std::string& text) override {
        text_ = text;
        log_.push_back(name_ + ": " + text);
    }
    const std::string& text() const { return text_; }

private:
    CallLog& log_;
    std::string name_;
    std::string text_;
};

// Counts event rounds; `onPump` runs inside the numbered round (1 = first), as a click would.
class ScriptedEventPump final : public EventPumpPort {
public:
    explicit ScriptedEventPump(CallLog& log) : log_(log) {}
    std::function<void(int round)> onPump;
    bool stop = false;

    void processEvents() override {
        log_.push_back("pump");
        ++rounds_;
        if (onPump) onPump(rounds_);
    }
    bool stopRequested() const override { return stop; }
    int rounds() const { return rounds_; }

private:
    CallLog& log_;
    int rounds_ = 0;
};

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

// The main window as the conversion commands see it.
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
    ScriptedFileDialog openDialog{log};
    ScriptedFolderBrowser folderBrowser{log};
    RecordingMessages messages{log};
    RecordingLabel folderLabel{log, "label2"};
    RecordingLabel fileLabel{log, "label3"};
    ScriptedEventPump events{log};
    std::string searchRootPath;
    ConversionContext context{tables, openDialog, folderBrowser, messages, folderLabel, fileLabel, events, searchRootPath};
};

}  // namespace convert_testing

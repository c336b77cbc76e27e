#pragma once

// Scripted stand-ins for the ports to the window toolkit, shared by every test of the commands.
// A fake given a call log also writes each call the user would see into it, in order, so a test
// can compare a whole command run at once.

#include "ports/ports.h"

#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace fakes {

using CallLog = std::vector<std::string>;

struct Message {
    std::string text;
    std::string caption;
    bool operator==(const Message&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Message& message) {
        return out << '"' << message.text << "\" / \"" << message.caption << '"';
    }
};

class FakeMessages final : public MessagePort {
public:
    explicit FakeMessages(CallLog* log = nullptr) : log_(log) {}
    void showMessage(const std::string& text, const std::string& caption) override {
        shown.push_back({text, caption});
        if (log_) log_->push_back("message: " + text + " | " + caption);
    }
    std::vector<Message> shown;

private:
    CallLog* log_;
};

// Each run takes the next scripted answer: a path confirms it, none (or no answer left) cancels.
class FakeFileDialog final : public FileDialogPort {
public:
    explicit FakeFileDialog(CallLog* log = nullptr) : log_(log) {}
    bool run() override {
        ++runs;
        if (log_) log_->push_back("dialog");
        std::optional<std::string> answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        if (!answer) return false;
        name = *answer;
        return true;
    }
    std::string fileName() const override { return name; }

    std::deque<std::optional<std::string>> answers;
    std::string name;
    int runs = 0;

private:
    CallLog* log_;
};

class FakeFolderBrowser final : public FolderBrowserPort {
public:
    explicit FakeFolderBrowser(CallLog* log = nullptr) : log_(log) {}
    std::string chooseFolder(const std::string& prompt) override {
        if (log_) log_->push_back("browse: " + prompt);
        if (answers.empty()) return {};
        std::string answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<std::string> answers;  // an empty answer, or none left, is a cancel

private:
    CallLog* log_;
};

class FakeLabel final : public LabelPort {
public:
    explicit FakeLabel(CallLog* log = nullptr, std::string name = "label") : log_(log), name_(std::move(name)) {}
    void setText(const std::string& newText) override {
        text = newText;
        if (log_) log_->push_back(name_ + ": " + newText);
    }
    std::string text;

private:
    CallLog* log_;
    std::string name_;
};

class FakeClipboard final : public ClipboardPort {
public:
    bool setText(const std::string& newText) override {
        ++calls;
        if (!works) return false;
        text = newText;
        return true;
    }
    bool works = true;
    int calls = 0;
    std::optional<std::string> text;  // none until something was placed
};

class FakeCheckBox final : public CheckBoxPort {
public:
    bool isChecked() const override { return checked; }
    bool checked = false;
};

class FakeEditBox final : public EditBoxPort {
public:
    std::string text() const override { return value; }
    void setText(const std::string& text) override { value = text; }
    void setReadOnly(bool newReadOnly) override { readOnly = newReadOnly; }
    std::string value;
    std::optional<bool> readOnly;
};

// Counts event rounds; `onPump` runs inside the numbered round (1 = first), as a click would.
class FakeEventPump final : public EventPumpPort {
public:
    explicit FakeEventPump(CallLog* log = nullptr) : log_(log) {}
    void processEvents() override {
        if (log_) log_->push_back("pump");
        ++rounds;
        if (onPump) onPump(rounds);
    }
    bool stopRequested() const override { return stop; }

    std::function<void(int round)> onPump;
    bool stop = false;
    int rounds = 0;

private:
    CallLog* log_;
};

}  // namespace fakes

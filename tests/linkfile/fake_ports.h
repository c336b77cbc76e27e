/*
 * Implements the message, clipboard, file-dialog, check-box and edit-box ports with plain public
 * fields. Tests set the fields that scripted answers come from (works, answers, checked, value)
 * and read back the ones the commands fill (shown, text, calls, runs, readOnly). Message has
 * equality and printing, so gtest can compare lists of shown messages and print them on failure.
 */
#pragma once

// Scripted stand-ins for the window toolkit, recording what the link-file commands did.

#include "convert/ports.h"

#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace linkfile_testing {

struct Message {
    std::string text;
    std::string caption;
    bool operator==(const Message&) const = default;
    // Printed by gtest when a comparison of message lists fails.
    friend std::ostream& operator<<(std::ostream& out, const Message& message) {
        return out << '"' << message.text << "\" / \"" << message.caption << '"';
    }
};

class FakeMessages final : public MessagePort {
public:
    void showMessage(const std::string& text, const std::string& caption) override { shown.push_back({text, caption}); }
    std::vector<Message> shown;
};

class FakeClipboard final : public ClipboardPort {
public:
    // Counts every attempt, including failed ones. A failure leaves text as it was.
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

// Each run takes the next scripted answer: a path confirms it, none cancels.
class FakeFileDialog final : public FileDialogPort {
public:
    // An empty queue behaves like a cancel. On a cancel, name keeps the last confirmed path.
    bool run() override {
        ++runs;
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
    // Lets tests check whether a command opened the dialog at all.
    int runs = 0;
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
    // Empty until setReadOnly is first called, so tests can tell whether it was called.
    std::optional<bool> readOnly;
};

}  // namespace linkfile_testing

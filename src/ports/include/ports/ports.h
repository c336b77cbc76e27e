#pragma once

// What the conversion and link-file commands need from the window toolkit, and nothing more.
// The desktop program implements these with Qt widgets; tests implement them with scripted fakes.
// Every text crossing a port is UTF-8, except table cells (bytes, see ResultTable).

#include <functional>
#include <optional>
#include <string>

// An open or save dialog that keeps its file name across uses: it starts empty, a confirmed
// choice replaces it, a cancel leaves it as it was.
class FileDialogPort {
public:
    virtual ~FileDialogPort() = default;
    // Shows the dialog modally; true when the user confirmed a choice.
    virtual bool run() = 0;
    virtual std::string fileName() const = 0;
};

class FolderBrowserPort {
public:
    virtual ~FolderBrowserPort() = default;
    // The chosen folder's path, or empty when cancelled.
    virtual std::string chooseFolder(const std::string& prompt) = 0;
};

// The caption of every message box that names no other.
inline constexpr const char* kDefaultMessageCaption = "信息：";

class MessagePort {
public:
    virtual ~MessagePort() = default;
    // A modal box with one OK button and no icon; returns when it is closed.
    virtual void showMessage(const std::string& text, const std::string& caption) = 0;
};

class ClipboardPort {
public:
    virtual ~ClipboardPort() = default;
    // Replaces the clipboard's contents; false when the clipboard could not take the text.
    virtual bool setText(const std::string& text) = 0;
};

class LabelPort {
public:
    virtual ~LabelPort() = default;
    virtual void setText(const std::string& text) = 0;
};

class CheckBoxPort {
public:
    virtual ~CheckBoxPort() = default;
    virtual bool isChecked() const = 0;
};

class EditBoxPort {
public:
    virtual ~EditBoxPort() = default;
    virtual std::string text() const = 0;
    virtual void setText(const std::string& text) = 0;
    virtual void setReadOnly(bool readOnly) = 0;
    // Sets the text that `make` gives, for a text that takes long to make. A box may make it away
    // from the window's thread (`make` must then touch nothing but what it holds) and show it
    // later, keeping the window working meanwhile; a later text replaces one still being made.
    // When `make` gives none, or memory runs out while the text is laid out, `failed` runs instead
    // (on the window's thread) and the box keeps the text it has.
    virtual void setTextMadeBy(std::function<std::optional<std::string>()> make, std::function<void()> failed) {
        if (auto text = make())
            setText(*text);
        else
            failed();
    }
};

// Lets a long command keep the window alive.
class EventPumpPort {
public:
    virtual ~EventPumpPort() = default;
    // Handles every waiting window event and returns.
    virtual void processEvents() = 0;
    // True once the window that runs the command is closing: the command stops at the next file.
    virtual bool stopRequested() const = 0;
};

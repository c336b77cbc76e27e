#pragma once

// Qt implementations of the ports through which the conversion and link-file commands reach the
// screen. Texts cross the ports as UTF-8; file names as the file system's bytes.

#include "ports/ports.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QPointer>
#include <QString>
#include <QTextDocument>

#include <functional>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// A message box with one OK button and no icon, modal to the application, showing its whole
// title and text (app/message_box.h).
class QtMessagePort final : public MessagePort {
public:
    explicit QtMessagePort(QWidget* parent) : parent_(parent) {}
    void showMessage(const std::string& text, const std::string& caption) override;

private:
    QPointer<QWidget> parent_;
};

class QtClipboardPort final : public ClipboardPort {
public:
    bool setText(const std::string& text) override;
};

class QtLabelPort final : public LabelPort {
public:
    explicit QtLabelPort(QLabel& label) : label_(label) {}
    void setText(const std::string& text) override;

private:
    QLabel& label_;
};

class QtCheckBoxPort final : public CheckBoxPort {
public:
    explicit QtCheckBoxPort(QAbstractButton& box) : box_(box) {}
    bool isChecked() const override;

private:
    QAbstractButton& box_;
};

class QtLineEditPort final : public EditBoxPort {
public:
    explicit QtLineEditPort(QLineEdit& edit) : edit_(edit) {}
    std::string text() const override;
    void setText(const std::string& text) override;
    void setReadOnly(bool readOnly) override;

private:
    QLineEdit& edit_;
};

// A multi-line box that takes texts of any shape at the same speed: the box holds the text in
// blocks of at most kTextBlockLimit characters, since the toolkit lays out and keeps each block
// (a line of its own) whole, at some hundred bytes a block. Line breaks inside a block are line
// separators (U+2028); a line longer than a block goes on in the next block, marked as its
// continuation. text() gives the text back as it was set, with the user's edits: a block the user
// starts with Enter is a new line. Its lines end as the text set does (CR LF in an exported file),
// by the first CR LF, LF or CR in it, since the box keeps no line ends of its own; LF when it has
// none. setTextMadeBy makes the text and its blocks on a thread of its own; only handing the
// blocks to the box is left to the window.
class QtTextEditPort final : public EditBoxPort {
public:
    static constexpr qsizetype kTextBlockLimit = 4096;

    explicit QtTextEditPort(QPlainTextEdit& edit) : edit_(edit) {}
    std::string text() const override;
    void setText(const std::string& text) override;
    void setReadOnly(bool readOnly) override;
    void setTextMadeBy(std::function<std::optional<std::string>()> make, std::function<void()> failed) override;
    // A text of setTextMadeBy is being made and not shown yet.
    bool makingText() const { return shownRequest_ != requests_; }

    // A text as the box's blocks: '\n' between blocks, the numbers of the blocks that continue
    // the line of the block before them, and the line end that text() gives back.
    struct Blocks {
        QString text;
        std::vector<int> continuations;
        QString lineEnd = QStringLiteral("\n");
    };
    static Blocks blocksOf(const QString& text);

private:
    void show(const Blocks& blocks);

    QPlainTextEdit& edit_;
    QPointer<QTextDocument> shownDocument_;   // the last made by setTextMadeBy, a child of the box
    QString lineEnd_ = QStringLiteral("\n");  // of the text shown
    unsigned requests_ = 0;                   // texts set so far
    unsigned shownRequest_ = 0;               // the last of them shown
};

// An open or save dialog (Qt's own, app/file_dialogs.h) that offers its last confirmed file name again the next time.
class QtFileDialogPort final : public FileDialogPort {
public:
    struct Settings {
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        QString title;          // empty: the toolkit's default title
        QString nameFilter;     // in Qt's form, "Label (*.ext)"
        QString defaultSuffix;  // added to a name typed without extension
    };
    QtFileDialogPort(QWidget* parent, Settings settings) : parent_(parent), settings_(std::move(settings)) {}
    bool run() override;
    std::string fileName() const override { return fileName_; }

private:
    QPointer<QWidget> parent_;
    Settings settings_;
    std::string fileName_;
};

class QtFolderBrowserPort final : public FolderBrowserPort {
public:
    explicit QtFolderBrowserPort(QWidget* parent) : parent_(parent) {}
    std::string chooseFolder(const std::string& prompt) override;

private:
    QPointer<QWidget> parent_;
};

// Keeps the window alive during a long command; `stop` says when the window is going away.
// Waiting events are handled at most every 15 ms: painting the window before each of 10,000
// files made a batch fifteen times slower, and sixty passes a second look and feel the same.
class QtEventPump final : public EventPumpPort {
public:
    explicit QtEventPump(std::function<bool()> stop) : stop_(std::move(stop)) {}
    void processEvents() override;
    bool stopRequested() const override { return stop_(); }

private:
    std::function<bool()> stop_;
    QElapsedTimer sinceLastPass_;
};

// A dialog filter "label|pattern" in Qt's form "label (pattern)".
QString qtNameFilter(const char* labelAndPattern);

// A file name as the file system's bytes, and back.
std::string fileSystemBytes(const QString& path);
QString fromFileSystemBytes(const std::string& path);

#include "app/qt_ports.h"

#include "app/file_dialogs.h"
#include "app/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

QString qtNameFilter(const char* labelAndPattern) {
    const QString filter = QString::fromUtf8(labelAndPattern);
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    if (bar < 0) return filter;
    return filter.left(bar) + QStringLiteral(" (") + filter.mid(bar + 1) + QLatin1Char(')');
}

std::string fileSystemBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString fromFileSystemBytes(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

void QtMessagePort::showMessage(const std::string& text, const std::string& caption) {
    MessageBox box(QString::fromStdString(caption), QString::fromStdString(text), parent_);
    box.exec();
}

bool QtClipboardPort::setText(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    const QString value = QString::fromStdString(text);
    clipboard->setText(value);
    // The clipboard gives no error of its own: it took the text when it gives it back.
    return clipboard->text() == value;
}

void QtLabelPort::setText(const std::string& text) { label_.setText(QString::fromStdString(text)); }

bool QtCheckBoxPort::isChecked() const { return box_.isChecked(); }

std::string QtLineEditPort::text() const { return edit_.text().toStdString(); }
void QtLineEditPort::setText(const std::string& text) { edit_.setText(QString::fromStdString(text)); }
void QtLineEditPort::setReadOnly(bool readOnly) { edit_.setReadOnly(readOnly); }

namespace {

// The block state of a block that goes on with the line of the block before it.
constexpr int kContinuesLine = 1;

// What ends a line in a box's text, as the toolkit reads it: CR LF, LF, CR, U+2029, and the two
// characters it keeps for the start and end of a frame (U+FDD0, U+FDD1).
qsizetype lineBreakLength(const QString& text, qsizetype at) {
    const QChar c = text[at];
    if (c == u'\r') return at + 1 < text.size() && text[at + 1] == u'\n' ? 2 : 1;
    return c == u'\n' || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1) ? 1 : 0;
}

// Where a piece of at most `limit` characters of `line` from `start` ends, a surrogate pair whole.
qsizetype pieceEnd(QStringView line, qsizetype start, qsizetype limit) {
    qsizetype end = std::min(line.size(), start + limit);
    if (end < line.size() && end > start + 1 && line[end - 1].isHighSurrogate()) --end;
    return end;
}

}  // namespace

std::string QtTextEditPort::text() const {
    QString text;
    for (QTextBlock block = edit_.document()->begin(); block.isValid(); block = block.next()) {
        if (block != edit_.document()->begin() && block.userState() != kContinuesLine) text += lineEnd_;
        text += block.text();
    }
    text.replace(QChar::LineSeparator, lineEnd_);
    return text.toStdString();
}

QtTextEditPort::Blocks QtTextEditPort::blocksOf(const QString& lines) {
    Blocks result;
    QString& blocks = result.text;
    blocks.reserve(lines.size() + lines.size() / kTextBlockLimit + 1);
    qsizetype blockStart = 0;
    int blockCount = 1;
    auto startBlock = [&](bool continuesLine) {
        blocks += u'\n';
        blockStart = blocks.size();
        if (continuesLine) result.continuations.push_back(blockCount);
        ++blockCount;
    };
    qsizetype at = 0;
    bool sawLineEnd = false;
    while (true) {
        qsizetype lineEnd = at;
        while (lineEnd < lines.size() && lineBreakLength(lines, lineEnd) == 0) ++lineEnd;
        const QStringView line = QStringView(lines).sliced(at, lineEnd - at);
        // After the first line: a line separator, or a new block when the line would not fit.
        if (at > 0) {
            if (blocks.size() - blockStart + 1 + line.size() > kTextBlockLimit)
                startBlock(false);
            else
                blocks += QChar(QChar::LineSeparator);
        }
        // A line longer than a block is cut into pieces, each continuing the one before.
        for (qsizetype piece = 0; piece < line.size();) {
            const qsizetype end = pieceEnd(line, piece, kTextBlockLimit - (blocks.size() - blockStart));
            blocks += line.sliced(piece, end - piece);
            piece = end;
            if (piece < line.size()) startBlock(true);
        }
        if (lineEnd == lines.size()) break;
        const qsizetype breakLength = lineBreakLength(lines, lineEnd);
        if (!sawLineEnd && (lines[lineEnd] == u'\r' || lines[lineEnd] == u'\n')) {
            result.lineEnd = lines.sliced(lineEnd, breakLength);
            sawLineEnd = true;
        }
        at = lineEnd + breakLength;
    }
    return result;
}

namespace {

// Marks the blocks that continue the line of the block before them.
void markContinuations(QTextDocument& document, const std::vector<int>& continuations) {
    QTextBlock block = document.begin();
    int number = 0;
    for (const int continuation : continuations) {
        for (; number < continuation; ++number) block = block.next();
        block.setUserState(kContinuesLine);
    }
}

}  // namespace

void QtTextEditPort::show(const Blocks& blocks) {
    edit_.setPlainText(blocks.text);
    markContinuations(*edit_.document(), blocks.continuations);
    lineEnd_ = blocks.lineEnd;
}

void QtTextEditPort::setText(const std::string& text) {
    shownRequest_ = ++requests_;
    show(blocksOf(QString::fromStdString(text)));
}

// The text is made, cut into blocks and put into a document of its own on a worker thread: up to
// 64 MiB of text is some hundred MiB of document, and filling it on the window's thread would
// hold the window while every page of that is copied. The window's thread only sets the finished
// document up and swaps it in, work in the number of blocks, not of characters. Fonts and layout
// are left to the window's thread: the toolkit's font engines belong to the thread that loads them.
void QtTextEditPort::setTextMadeBy(std::function<std::optional<std::string>()> make, std::function<void()> failed) {
    const unsigned request = ++requests_;
    QThread* const window = edit_.thread();
    // A document never shown (a newer text came, or the box went) is deleted by the event loop of
    // the thread it belongs to, whichever thread lets go of it last.
    struct DeleteLater {
        void operator()(QTextDocument* document) const { document->deleteLater(); }
    };
    struct Made {
        std::unique_ptr<QTextDocument, DeleteLater> document;
        QString lineEnd;
    };
    auto made = std::make_shared<Made>();
    QThread* const thread = QThread::create([make = std::move(make), made, window] {
        try {
            std::optional<std::string> text = make();
            if (!text) return;
            QString utf16 = QString::fromStdString(*text);
            text.reset();
            const Blocks blocks = blocksOf(utf16);
            utf16.clear();
            std::unique_ptr<QTextDocument, DeleteLater> document(new QTextDocument);
            document->setPlainText(blocks.text);
            markContinuations(*document, blocks.continuations);
            document->moveToThread(window);
            *made = {std::move(document), blocks.lineEnd};
        } catch (const std::bad_alloc&) {
            // No document, as when there is no text: the window's thread reports the failure.
        }
    });
    // Queued to the window's thread, and dropped with the box; only the latest text is shown.
    QObject::connect(thread, &QThread::finished, &edit_, [this, request, made, failed = std::move(failed)] {
        if (request != requests_) return;
        if (!made->document) {
            shownRequest_ = request;
            failed();
            return;
        }
        QTextDocument* const document = made->document.release();
        document->setParent(&edit_);
        // Set up as the box's own document is, before there is a layout to redo.
        const QTextDocument& current = *edit_.document();
        document->setDefaultFont(current.defaultFont());
        document->setDefaultTextOption(current.defaultTextOption());
        document->setDocumentMargin(current.documentMargin());
        document->setUndoRedoEnabled(current.isUndoRedoEnabled());
        document->setDocumentLayout(new QPlainTextDocumentLayout(document));
        edit_.setDocument(document);
        // The document made before goes only now that the box no longer shows it.
        delete shownDocument_;
        shownDocument_ = document;
        lineEnd_ = made->lineEnd;
        shownRequest_ = request;
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void QtTextEditPort::setReadOnly(bool readOnly) { edit_.setReadOnly(readOnly); }

bool QtFileDialogPort::run() {
    QFileDialog dialog(parent_, settings_.title);
    prepareFileDialog(dialog);
    // The filter's label already names its pattern: show it once.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(settings_.mode);
    dialog.setFileMode(settings_.mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!settings_.nameFilter.isEmpty()) dialog.setNameFilter(settings_.nameFilter);
    if (!settings_.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(settings_.defaultSuffix);
    if (!fileName_.empty()) dialog.selectFile(fromFileSystemBytes(fileName_));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName_ = fileSystemBytes(dialog.selectedFiles().constFirst());
    return true;
}

std::string QtFolderBrowserPort::chooseFolder(const std::string& prompt) {
    QFileDialog dialog(parent_, QString::fromStdString(prompt));
    prepareFileDialog(dialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return fileSystemBytes(dialog.selectedFiles().constFirst());
}

void QtEventPump::processEvents() {
    if (sinceLastPass_.isValid() && sinceLastPass_.elapsed() < 15) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    sinceLastPass_.restart();
}

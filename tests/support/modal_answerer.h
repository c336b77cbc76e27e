#pragma once

// Answers the modal dialogs, message boxes and pop-up menus of the program from a timer, in the
// order they open: the screenshot scenarios and the GUI tests drive whole commands through it.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <vector>

class ModalAnswerer final : public QObject {
public:
    using Handler = std::function<void(QWidget&)>;

    explicit ModalAnswerer(QObject* parent = nullptr);

    // The handler of the next modal widget or pop-up menu to open; it must close it (and must
    // not throw: it runs from the event loop).
    void expect(Handler handler);
    // How many expected widgets have not opened yet.
    std::size_t pending() const { return handlers_.size(); }

private:
    void poll();

    QTimer timer_;
    std::deque<Handler> handlers_;
    // Every widget answered so far: one may stay visible a moment after its answer, also while the
    // next one (its own question box) is being answered.
    std::vector<QPointer<QWidget>> answered_;
};

// Answers for the common cases.
// A file or folder dialog: chooses `path` and confirms.
void acceptFileDialog(QWidget& dialog, const QString& path);
// A pop-up menu: triggers the item with this text, or closes the menu when it has none.
void chooseMenuItem(QWidget& menu, const QString& itemText);
// Any dialog or message box: cancels it (a message box's only button).
void rejectDialog(QWidget& dialog);
// A message box: its text and caption, then OK.
struct MessageSeen {
    QString text;
    QString caption;
};
MessageSeen acceptMessageBox(QWidget& box);

#include "support/modal_answerer.h"

#include <algorithm>

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>

ModalAnswerer::ModalAnswerer(QObject* parent) : QObject(parent) {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::poll);
}

void ModalAnswerer::expect(Handler handler) {
    handlers_.push_back(std::move(handler));
    timer_.start();
}

void ModalAnswerer::poll() {
    // Menus and modal widgets only: a completer's list pops up in a file dialog now and then.
    QWidget* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!open) open = QApplication::activeModalWidget();
    if (!open || !open->isVisible()) return;
    if (std::find(answered_.begin(), answered_.end(), open) != answered_.end()) return;
    answered_.emplace_back(open);
    Handler handler = std::move(handlers_.front());
    handlers_.pop_front();
    if (handlers_.empty()) timer_.stop();
    // Answered from the event loop, not from inside the timer: an answer may open the next modal
    // widget (a file dialog's overwrite question), and a timer never fires inside its own slot.
    QMetaObject::invokeMethod(
        this,
        [handler = std::move(handler), widget = QPointer<QWidget>(open)] {
            if (widget) handler(*widget);
        },
        Qt::QueuedConnection);
}

void acceptFileDialog(QWidget& dialog, const QString& path) {
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    if (!files) return rejectDialog(dialog);
    files->selectFile(path);
    // selectFile leaves the name box alone while it has the focus, as in a save dialog: type it.
    if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        name->setCompleter(nullptr);
        name->setText(path);
    }
    QMetaObject::invokeMethod(files, "accept");  // protected in QFileDialog, a slot all the same
}

void chooseMenuItem(QWidget& menu, const QString& itemText) {
    auto* popup = qobject_cast<QMenu*>(&menu);
    if (!popup) return rejectDialog(menu);
    for (QAction* action : popup->actions()) {
        if (action->text() == itemText) {
            popup->setActiveAction(action);
            // As the user chooses it: the menu closes and exec() returns the action.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(popup, &enter);
            return;
        }
    }
    popup->close();
}

void rejectDialog(QWidget& dialog) {
    if (auto* box = qobject_cast<QDialog*>(&dialog))
        box->reject();
    else
        dialog.close();
}

MessageSeen acceptMessageBox(QWidget& box) {
    auto* message = qobject_cast<QMessageBox*>(&box);
    if (!message) {
        rejectDialog(box);
        return {};
    }
    MessageSeen seen{message->text(), message->windowTitle()};
    message->done(QMessageBox::Ok);
    return seen;
}

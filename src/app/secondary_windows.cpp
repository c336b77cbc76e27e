#include "app/secondary_windows.h"

#include "app/shared_state.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

// Closing deletes the window, but only from the event loop: do it now.
void closeAtOnce(QWidget* window) {
    if (!window) return;
    window->close();
    QCoreApplication::sendPostedEvents(window, QEvent::DeferredDelete);
}

}  // namespace

SecondaryWindows::~SecondaryWindows() {
    closeAtOnce(help_);
    closeAtOnce(decryption_);
}

void SecondaryWindows::showHelpWindow() { ::showHelpWindow(help_); }

void SecondaryWindows::showDecryptionWindow() { ::showDecryptionWindow(decryption_, state_.cipherFileBytes); }

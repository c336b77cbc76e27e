#pragma once

// The help window and the decryption window: top-level windows without an owner, so that they
// can outlive the main window; one of each at most, brought to the front when asked for again.
// Each deletes itself when closed.

#include "app/decryption_window.h"
#include "app/help_window.h"

#include <QPointer>

struct SharedState;

class SecondaryWindows {
public:
    explicit SecondaryWindows(SharedState& state) : state_(state) {}
    // Closes the windows that are still open, before the state they use goes.
    ~SecondaryWindows();
    SecondaryWindows(const SecondaryWindows&) = delete;
    SecondaryWindows& operator=(const SecondaryWindows&) = delete;

    void showHelpWindow();
    void showDecryptionWindow();

    // The open window, null when it is not open.
    HelpWindow* helpWindow() const { return help_; }
    DecryptionWindow* decryptionWindow() const { return decryption_; }

private:
    SharedState& state_;  // where the decryption window keeps the chosen file's bytes
    QPointer<HelpWindow> help_;
    QPointer<DecryptionWindow> decryption_;
};

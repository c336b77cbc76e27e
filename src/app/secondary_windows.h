#pragma once

// The help window and the decryption window: top-level windows without an owner, so that they
// can outlive the main window; one of each at most, brought to the front when asked for again.
// For now both are placeholders that say what is coming.

#include <QString>
#include <QWidget>

#include <memory>

struct SharedState;

class SecondaryWindows {
public:
    explicit SecondaryWindows(SharedState& state) : state_(state) {}
    ~SecondaryWindows();
    SecondaryWindows(const SecondaryWindows&) = delete;
    SecondaryWindows& operator=(const SecondaryWindows&) = delete;

    void showHelpWindow();
    void showDecryptionWindow();

    // The window when it has been opened once (it may be closed again), for tests.
    QWidget* helpWindow() const { return help_.get(); }
    QWidget* decryptionWindow() const { return decryption_.get(); }

private:
    SharedState& state_;  // where the decryption window keeps the chosen file's bytes
    std::unique_ptr<QWidget> help_;
    std::unique_ptr<QWidget> decryption_;
};

#pragma once

// The help or decryption window, opened and framed by the window manager (openbox on Xvfb, see
// with_openbox.sh). openbox frames a window a moment after it is mapped, and the frame is what a
// window manager places, so the checks wait for it before they measure.

#include "app/secondary_windows.h"

#include <QTest>

// The window once it is exposed and framed; null when either takes longer than 5 s.
inline QWidget* showFramedWindow(SecondaryWindows& windows, bool help) {
    if (help)
        windows.showHelpWindow();
    else
        windows.showDecryptionWindow();
    QWidget* window =
        help ? static_cast<QWidget*>(windows.helpWindow()) : static_cast<QWidget*>(windows.decryptionWindow());
    if (!QTest::qWaitForWindowExposed(window)) return nullptr;
    if (!QTest::qWaitFor([window] { return window->frameGeometry() != window->geometry(); }, 5000)) return nullptr;
    return window;
}

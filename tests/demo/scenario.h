#pragma once

// Scenarios for screenshots: after start-up the program runs a command through its own widgets
// and answers its own dialogs (only in this mode), leaving the window in a state worth a picture.

#include <QString>

class MainWindow;
class SecondaryWindows;

// "batch": converts every torrent below `folder`, then opens the link table's menu.
// "help": opens the help window.
// "decrypt": converts every torrent below `folder`, exports the links encrypted and decrypts the
// file in the decryption window.
// "notice": nothing more than start-up, which fetches the notice and banner.
// "box-…": a box or dialog of a command, left open: box-full-link (复制当前完整链接 after a batch),
// box-no-password (an encrypted export without password), box-save-failed (the export's dialog
// cancelled), box-decryption-no-password, box-decryption-copied (复制全部), box-open-dialog
// (单个BT转换's dialog in `folder`).
// Any other name does nothing.
bool isScenario(const QString& name);
void runScenario(const QString& name, const QString& folder, MainWindow& window, SecondaryWindows& windows);

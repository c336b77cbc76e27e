#pragma once

// The decryption window: choose an encrypted link file, type the password, decrypt it into a
// text box, and copy that text whole from the box's pop-up menu.

#include "app/fixed_window.h"
#include "app/qt_ports.h"
#include "linkfile/decryption_commands.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <string>

class DecryptionWindow final : public FixedWindow {
    Q_OBJECT

public:
    // `cipherFileBytes` is the program's: it holds the chosen file's bytes beyond this window.
    explicit DecryptionWindow(std::string& cipherFileBytes);

    // The controls, for whoever drives the window as a user would (the tests, the demo).
    struct Controls {
        QLineEdit* pathEdit;
        QPushButton* chooseButton;
        QLineEdit* passwordEdit;
        QPushButton* decryptButton;
        QPlainTextEdit* decryptedText;
    };
    Controls controls() { return {&pathEdit_, &chooseButton_, &passwordEdit_, &decryptButton_, &decryptedText_}; }
    // The text of 开始解密 is being decrypted and laid out, away from the window's thread.
    bool decrypting() const { return decryptedTextPort_.makingText(); }

private:
    void showDecryptedTextMenu(const QPoint& viewportPosition);

    QLabel pathLabel_{QStringLiteral("将要解密的文件路径："), this};  // 标签1
    QLineEdit pathEdit_{this};                                        // 编辑框1
    QPushButton chooseButton_{QStringLiteral("选 择"), this};         // 按钮1
    QLabel passwordLabel_{QStringLiteral("解密密码："), this};        // 标签2
    QLineEdit passwordEdit_{this};                                    // 编辑框3
    QPushButton decryptButton_{QStringLiteral("开始解密"), this};     // 按钮2
    QPlainTextEdit decryptedText_{this};                              // 编辑框2
    QMenu copyMenu_{QStringLiteral("复制"), this};

    // The dialog remembers its file name for as long as the window is open.
    QtFileDialogPort openDialog_;  // 通用对话框1
    QtLineEditPort pathPort_{pathEdit_};
    QtLineEditPort passwordPort_{passwordEdit_};
    QtTextEditPort decryptedTextPort_{decryptedText_};
    QtMessagePort messages_{this};
    QtClipboardPort clipboard_;
    DecryptionContext context_;
};

// Opens the decryption window, or brings the open one to the front as it is. `slot` is the
// caller's: it holds the one decryption window while it is open.
void showDecryptionWindow(QPointer<DecryptionWindow>& slot, std::string& cipherFileBytes);

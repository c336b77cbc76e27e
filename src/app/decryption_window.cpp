#include "app/decryption_window.h"

DecryptionWindow::DecryptionWindow(std::string& cipherFileBytes)
    : FixedWindow(QStringLiteral("翎川BT转换器解密窗口"), QSize(761, 398)),
      openDialog_(this, {QFileDialog::AcceptOpen, QStringLiteral("选择磁力链接所在文件"), qtNameFilter("*.txt|*.txt"),
                         QString()}),
      context_{openDialog_, pathPort_, passwordPort_, decryptedTextPort_, messages_, clipboard_, cipherFileBytes} {
    placeControl(pathLabel_, "标签1", QRect(0, 5, 128, 20));
    placeControl(pathEdit_, "编辑框1", QRect(128, 5, 128, 20));
    placeControl(chooseButton_, "按钮1", QRect(270, 5, 64, 20));
    placeControl(passwordLabel_, "标签2", QRect(393, 4, 57, 20));
    placeControl(passwordEdit_, "编辑框3", QRect(450, 5, 120, 20));
    placeControl(decryptButton_, "按钮2", QRect(592, 5, 72, 20));
    placeControl(decryptedText_, "编辑框2", QRect(0, 32, 752, 328));
    decryptedText_.setLineWrapMode(QPlainTextEdit::NoWrap);
    decryptedText_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    decryptedText_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The box's own editing menu gives way to "复制".
    decryptedText_.setContextMenuPolicy(Qt::CustomContextMenu);
    copyMenu_.setObjectName(QStringLiteral("复制"));
    copyMenu_.addAction(QStringLiteral("复制全部"), this, [this] { copyDecryptedText(context_); });

    // Enter clicks a focused button as Space does; Tab leaves the text box instead of typing a tab.
    chooseButton_.setAutoDefault(true);
    decryptButton_.setAutoDefault(true);
    decryptedText_.setTabChangesFocus(true);
    // The edit boxes are named by their labels for assistive technology; the text box by what it shows.
    pathLabel_.setBuddy(&pathEdit_);
    passwordLabel_.setBuddy(&passwordEdit_);
    decryptedText_.setAccessibleName(QStringLiteral("解密结果"));

    connect(&chooseButton_, &QPushButton::clicked, this, [this] { chooseCipherFile(context_); });
    connect(&decryptButton_, &QPushButton::clicked, this, [this] { startDecryption(context_); });
    connect(&decryptedText_, &QPlainTextEdit::customContextMenuRequested, this,
            &DecryptionWindow::showDecryptedTextMenu);
}

void DecryptionWindow::showDecryptedTextMenu(const QPoint& viewportPosition) {
    // A scroll area reports the position in its viewport's coordinates.
    copyMenu_.popup(decryptedText_.viewport()->mapToGlobal(viewportPosition));
}

void showDecryptionWindow(QPointer<DecryptionWindow>& slot, std::string& cipherFileBytes) {
    showSingleWindow(slot, cipherFileBytes);
}

#include "app/secondary_windows.h"

#include "app/fixed_window.h"

#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

std::unique_ptr<QWidget> placeholderWindow(const QString& title, const QString& text) {
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(title);
    window->resize(360, 160);
    auto* layout = new QVBoxLayout(window.get());
    auto* label = new QLabel(text, window.get());
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window.get());
    QObject::connect(escape, &QShortcut::activated, window.get(), &QWidget::close);
    return window;
}

}  // namespace

SecondaryWindows::~SecondaryWindows() = default;

void SecondaryWindows::showHelpWindow() {
    if (!help_) help_ = placeholderWindow(QStringLiteral("关于帮助"), QStringLiteral("翎川BT转磁力链接工具 V2.0\n帮助内容即将推出。"));
    bringToFront(*help_);
}

void SecondaryWindows::showDecryptionWindow() {
    if (!decryption_) decryption_ = placeholderWindow(QStringLiteral("解密数据"), QStringLiteral("解密窗口即将推出。"));
    bringToFront(*decryption_);
}

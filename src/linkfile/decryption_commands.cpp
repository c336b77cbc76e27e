#include "linkfile/decryption_commands.h"

#include "linkfile/link_file.h"
#include "text/text_encoding.h"

#include <functional>
#include <new>
#include <optional>
#include <string>
#include <utility>

void chooseCipherFile(const DecryptionContext& context) {
    // Confirmed or cancelled, the dialog's file name is used: a cancel reads the earlier file again.
    context.openDialog.run();
    const std::string fileName = context.openDialog.fileName();
    if (fileName.empty()) return;
    auto bytes = readLinkFileBytes(fileName, kDecryptionWindowFileLimit);
    if (!bytes && bytes.error().code == ReadError::tooLarge) {
        context.messages.showMessage(kDecryptionFileTooLarge, kDefaultMessageCaption);
        return;
    }
    if (!bytes && bytes.error().code == ReadError::notRegular) {
        context.messages.showMessage(kDecryptionFileNotRegular + fileName, kDefaultMessageCaption);
        return;
    }
    if (!bytes && bytes.error().code == ReadError::outOfMemory) {
        context.messages.showMessage(kDecryptionOutOfMemory, kDefaultMessageCaption);
        return;
    }
    // An unreadable file leaves nothing to decrypt, as an empty one does.
    context.cipherFileBytes = std::move(bytes).value_or(std::string());
    context.pathEdit.setText(fileName);
}

void startDecryption(const DecryptionContext& context) {
    const std::string password = context.passwordEdit.text();
    if (password.empty()) {
        context.messages.showMessage("请在解密密码编辑框内填写解密密码", "解密你也要告诉我密码啊！");
        return;
    }
    // Up to 64 MiB to decrypt and convert: made from copies, so that it may run on another thread.
    std::function<std::optional<std::string>()> make;
    try {
        make = [bytes = context.cipherFileBytes, key = passwordKey(password)]() -> std::optional<std::string> {
            auto text = decryptedLinkText(bytes, key);
            if (!text) return std::nullopt;  // out of memory, the only way it fails
            return std::move(*text);
        };
    } catch (const std::bad_alloc&) {
        context.messages.showMessage(kDecryptionOutOfMemory, kDefaultMessageCaption);
        return;
    }
    context.outputEdit.setTextMadeBy(std::move(make), [&messages = context.messages] {
        messages.showMessage(kDecryptionOutOfMemory, kDefaultMessageCaption);
    });
}

void copyDecryptedText(const DecryptionContext& context) {
    const bool copied = context.clipboard.setText(context.outputEdit.text());
    context.messages.showMessage(copied ? "复制完成！" : "复制失败！", kDefaultMessageCaption);
}

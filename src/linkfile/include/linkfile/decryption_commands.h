#pragma once

// The decryption window's commands: choose an encrypted link file, decrypt it with the typed
// password into the result box, copy the result box's text.

#include "ports/ports.h"

#include <cstddef>
#include <string>

// The decryption window reads files of at most 64 MiB (100,000 links with names are about 7 MB):
// the window shows the whole text, and more would not be shown quickly.
inline constexpr std::size_t kDecryptionWindowFileLimit = std::size_t{64} << 20;
inline constexpr const char* kDecryptionFileTooLarge = "文件过大（超过64MB），无法解密。";
// Memory ran out reading, decrypting or showing the file.
inline constexpr const char* kDecryptionOutOfMemory = "内存不足，无法解密。";
// A FIFO or a device is never read: it could hang the window or never end.
inline constexpr const char* kDecryptionFileNotRegular = "不是普通文件，无法解密：\r\n";

// What the commands use; the boxes and dialog belong to the decryption window.
struct DecryptionContext {
    FileDialogPort& openDialog;  // 通用对话框1
    EditBoxPort& pathEdit;       // 编辑框1: the chosen file's path, for display only
    EditBoxPort& passwordEdit;   // 编辑框3
    EditBoxPort& outputEdit;     // 编辑框2: the decrypted text
    MessagePort& messages;
    ClipboardPort& clipboard;
    // The chosen file's bytes; kept by the program across openings of the window.
    std::string& cipherFileBytes;
};

// Opens the dialog and, when it holds a file name (chosen now or before), reads that file into
// cipherFileBytes (empty when unreadable) and shows its path. A file over
// kDecryptionWindowFileLimit is not read: kDecryptionFileTooLarge says so, and the bytes and the
// path shown stay those of the file chosen before; so with kDecryptionOutOfMemory when the bytes
// cannot be held.
void chooseCipherFile(const DecryptionContext& context);
// Decrypts cipherFileBytes with the typed password and shows the text up to its first zero byte.
// When memory runs out, kDecryptionOutOfMemory says so and the box keeps its text.
void startDecryption(const DecryptionContext& context);
// Puts the result box's whole text on the clipboard and says whether that worked.
void copyDecryptedText(const DecryptionContext& context);

#include "linkfile/link_file.h"

#include "kernel/text_encoding.h"
#include "linkfile/rc4.h"

#include <utility>

Result<std::string, ReadError> readLinkFileBytes(const std::string& path, std::size_t limit) {
    auto file = readFileBytes(path, limit);
    if (!file) return file.error();
    return std::string(file->view());
}

std::string passwordKey(const std::string& utf8Password) {
    return gb18030FromUtf8(utf8Password).value_or(utf8Password);
}

std::string decryptLinkFileText(std::string_view cipherBytes, std::string_view key) {
    std::string text = rc4Transform(cipherBytes, key);
    if (const auto zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
    return text;
}

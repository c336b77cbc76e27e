// Link-file decryption on arbitrary bytes. Input layout: one byte n, then n bytes of password
// (as typed, normally UTF-8), then the encrypted file's bytes.

#include "fuzz_check.h"
#include "kernel/text_encoding.h"
#include "linkfile/link_file.h"
#include "linkfile/rc4.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t passwordLength = std::min<std::size_t>(data[0], size - 1);
    const std::string password(input.substr(1, passwordLength));
    const std::string_view cipher = input.substr(1 + passwordLength);
    const std::string key = passwordKey(password);

    const std::string plain = rc4Transform(cipher, key);
    FUZZ_CHECK(plain.size() == cipher.size());
    FUZZ_CHECK(rc4Transform(plain, key) == cipher);
    // Key bytes past the 256th take no part.
    if (key.size() > 256) FUZZ_CHECK(rc4Transform(cipher, std::string_view(key).substr(0, 256)) == plain);

    // The text is the decrypted bytes up to the first zero byte.
    const std::string text = decryptLinkFileText(cipher, key);
    FUZZ_CHECK(text.size() <= cipher.size());
    FUZZ_CHECK(text.find('\0') == std::string::npos);
    FUZZ_CHECK(std::string_view(plain).substr(0, text.size()) == text);
    FUZZ_CHECK(text.size() == plain.size() || plain[text.size()] == '\0');

    FUZZ_CHECK(isValidUtf8(displayTextFromGb18030(text)));
    return 0;
}

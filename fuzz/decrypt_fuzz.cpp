// Link-file decryption on arbitrary bytes. Input layout: one byte n, then n bytes of password
// (as typed, normally UTF-8), then the encrypted file's bytes.

#include "fuzz_check.h"
#include "linkfile/link_file.h"
#include "linkfile/rc4.h"
#include "text/text_encoding.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

std::string transformed(std::string_view bytes, std::string_view key) {
    std::string result(bytes);
    Rc4Stream(key).apply(result.data(), result.size());
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t passwordLength = std::min<std::size_t>(data[0], size - 1);
    const std::string password(input.substr(1, passwordLength));
    const std::string_view cipher = input.substr(1 + passwordLength);
    const std::string key = passwordKey(password);

    const std::string plain = transformed(cipher, key);
    FUZZ_CHECK(plain.size() == cipher.size());
    FUZZ_CHECK(transformed(plain, key) == cipher);
    // Key bytes past the 256th take no part.
    if (key.size() > 256) FUZZ_CHECK(transformed(cipher, std::string_view(key).substr(0, 256)) == plain);

    // The text is the decrypted bytes up to the first zero byte, decoded for display.
    const std::string expected = displayTextFromGb18030(plain.substr(0, plain.find('\0')));
    const auto whole = decryptedLinkText(cipher, key);
    FUZZ_CHECK(whole && *whole == expected);
    // The same in pieces of 1 to 7 bytes (sizes from the password), each piece whole characters.
    std::string_view rest = cipher;
    std::size_t reads = 0;
    std::string pieces;
    const auto decrypted = decryptLinkText(
        [&](char* into, std::size_t) -> Result<std::size_t, ReadError> {
            const std::size_t wanted =
                password.empty() ? 1 : 1 + static_cast<unsigned char>(password[reads % password.size()]) % 7;
            ++reads;
            const std::size_t taken = std::min(wanted, rest.size());
            if (taken > 0) std::memcpy(into, rest.data(), taken);
            rest.remove_prefix(taken);
            return taken;
        },
        key,
        [&pieces](std::string_view text) {
            FUZZ_CHECK(isValidUtf8(text));
            pieces += text;
            return true;
        });
    FUZZ_CHECK(decrypted && pieces == expected);
    return 0;
}

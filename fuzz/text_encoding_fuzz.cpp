// UTF-8 / GB18030 conversions on arbitrary bytes: valid UTF-8 survives the round trip through
// GB18030, and display text is valid UTF-8 whatever the bytes.

#include "fuzz_check.h"
#include "text/text_encoding.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // GB18030 encodes all of Unicode, so every valid UTF-8 text converts and comes back unchanged,
    // but for the legacy private-use characters, which come back as the characters they stand for.
    const auto gb18030 = gb18030FromUtf8(bytes);
    FUZZ_CHECK(gb18030.has_value() == isValidUtf8(bytes));
    if (gb18030) {
        const auto back = utf8FromGb18030(*gb18030);
        FUZZ_CHECK(back.has_value() && *back == standardFormOfLegacyPrivateUse(bytes));
    }

    // Display text is valid UTF-8, and for valid GB18030 it is the plain decoding.
    const std::string display = displayTextFromGb18030(bytes);
    FUZZ_CHECK(isValidUtf8(display));
    if (const auto decoded = utf8FromGb18030(bytes)) FUZZ_CHECK(display == *decoded);
    return 0;
}

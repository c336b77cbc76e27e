#include "cli/terminal_text.h"

#include "text/text_encoding.h"

namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool isControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

// U+0080-U+009F in UTF-8: C2 80 to C2 9F.
bool isC1(std::string_view sequence) {
    return sequence.size() == 2 && static_cast<unsigned char>(sequence[0]) == 0xC2 &&
           static_cast<unsigned char>(sequence[1]) <= 0x9F;
}

// The bytes with every sequence that could act on a terminal handed to `replace`: bytes that are no
// UTF-8, C0 controls (but tab, line feed and carriage return with `keepLineStructure`), DEL, C1.
template <typename Replace>
std::string rewritten(std::string_view bytes, bool keepLineStructure, Replace replace) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const std::size_t length = utf8SequenceLength(bytes);
        const std::string_view sequence = bytes.substr(0, length == 0 ? 1 : length);
        const char first = sequence[0];
        const bool lineStructure = first == '\t' || first == '\n' || first == '\r';
        if (length == 0 || isC1(sequence) ||
            (length == 1 && isControlByte(static_cast<unsigned char>(first)) && !(keepLineStructure && lineStructure)))
            replace(out, sequence);
        else
            out += sequence;
        bytes.remove_prefix(sequence.size());
    }
    return out;
}

}  // namespace

std::string escapedForTerminal(std::string_view bytes) {
    return rewritten(bytes, false, [](std::string& out, std::string_view sequence) {
        for (const char c : sequence) {
            const auto byte = static_cast<unsigned char>(c);
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    });
}

std::string controlsReplaced(std::string_view utf8) {
    return rewritten(utf8, true, [](std::string& out, std::string_view) { out += kReplacement; });
}

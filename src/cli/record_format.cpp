#include "cli/record_format.h"

#include "kernel/result_table.h"
#include "kernel/text_encoding.h"

#include <string_view>

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Backslash escapes for tab, line breaks and the backslash itself; other control characters as
// `controlPrefix` and two hex digits; with `quote` also the double quote.
std::string escapeText(const std::string& text, std::string_view controlPrefix, bool quote) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default:
            if (quote && c == '"') {
                out += "\\\"";
            } else if (byte < 0x20 || byte == 0x7f) {
                out += controlPrefix;
                out += kHex[byte >> 4];
                out += kHex[byte & 15];
            } else {
                out += c;
            }
        }
    }
    return out;
}

std::string escapeControl(const std::string& text) { return escapeText(text, "\\x", false); }

// A JSON string. JSON text must be Unicode: bytes that are not UTF-8 are decoded from GB18030,
// and what does not decode becomes U+FFFD.
std::string jsonString(const std::string& text) {
    return '"' + escapeText(terminalName(text), "\\u00", true) + '"';
}

}  // namespace

std::string terminalName(const std::string& storedName) {
    return isValidUtf8(storedName) ? storedName : displayTextFromGb18030(storedName);
}

std::string formatRecord(const LinkRecord& record, OutputFormat format) {
    const std::string link = magnetLink(record.infoHash);
    switch (format) {
    case OutputFormat::links: return link + '\n';
    case OutputFormat::named: return '[' + escapeControl(terminalName(record.storedName)) + ']' + link + '\n';
    case OutputFormat::tsv:
        return escapeControl(record.path) + '\t' + escapeControl(terminalName(record.storedName)) + '\t' + link + '\n';
    case OutputFormat::json:
        return "{\"path\":" + jsonString(record.path) + ",\"name\":" + jsonString(record.storedName) +
               ",\"info_hash\":\"" + record.infoHash + "\",\"magnet\":\"" + link +
               "\",\"total_length\":" + std::to_string(record.totalLength) +
               ",\"file_count\":" + std::to_string(record.fileCount) + "}\n";
    }
    return link + '\n';
}

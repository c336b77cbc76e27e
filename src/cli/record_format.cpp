#include "cli/record_format.h"

#include "convert/result_table.h"
#include "convert/text_encoding.h"

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Backslash escapes for tab, line breaks, the backslash itself and other control characters.
std::string escapeControl(const std::string& text) {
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
            if (byte < 0x20 || byte == 0x7f) {
                out += "\\x";
                out += kHex[byte >> 4];
                out += kHex[byte & 15];
            } else {
                out += c;
            }
        }
    }
    return out;
}

// A JSON string; bytes that are not UTF-8 become U+FFFD, since JSON text must be Unicode.
std::string jsonString(const std::string& text) {
    const std::string utf8 = isValidUtf8(text) ? text : displayTextFromGb18030(text);
    std::string out = "\"";
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20 || byte == 0x7f) {
                out += "\\u00";
                out += kHex[byte >> 4];
                out += kHex[byte & 15];
            } else {
                out += c;
            }
        }
    }
    return out + '"';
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
        return "{\"path\":" + jsonString(record.path) + ",\"name\":" + jsonString(terminalName(record.storedName)) +
               ",\"info_hash\":\"" + record.infoHash + "\",\"magnet\":\"" + link +
               "\",\"total_length\":" + std::to_string(record.totalLength) +
               ",\"file_count\":" + std::to_string(record.fileCount) + "}\n";
    }
    return link + '\n';
}

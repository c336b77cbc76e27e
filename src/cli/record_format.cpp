#include "cli/record_format.h"

#include "convert/magnet_links.h"
#include "kernel/text_encoding.h"

#include <cstdint>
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
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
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
    return '"' + escapeText(utf8FromStoredName(text), "\\u00", true) + '"';
}

// A JSON member for text that may not be UTF-8: the text as a JSON string and, when it is not
// UTF-8, its exact bytes beside it ("key_bytes", base64), so that nothing is lost in the decoding.
std::string jsonMembers(const char* key, const std::string& text) {
    std::string members = '"' + std::string(key) + "\":" + jsonString(text);
    if (!isValidUtf8(text)) members += ",\"" + std::string(key) + "_bytes\":\"" + base64(text) + '"';
    return members;
}

}  // namespace

std::string base64(std::string_view bytes) {
    constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (left > 1) group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (left > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[group >> 18];
        out += kAlphabet[(group >> 12) & 63];
        out += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        out += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return out;
}

std::string recordLink(const TorrentFacts& facts, bool fullLinks) {
    return fullLinks ? fullMagnetLink(facts) : defaultMagnetLink(facts.infoHash, facts.infoHashV2);
}

std::string formatRecord(const std::string& path, const TorrentFacts& facts, OutputFormat format, bool fullLinks) {
    const std::string link = recordLink(facts, fullLinks);
    switch (format) {
    case OutputFormat::links:
        return link + '\n';
    case OutputFormat::named:
        return '[' + escapeControl(utf8FromStoredName(facts.name)) + ']' + link + '\n';
    case OutputFormat::tsv:
        return escapeControl(path) + '\t' + escapeControl(utf8FromStoredName(facts.name)) + '\t' + link + '\n';
    case OutputFormat::json: {
        // A v2-only torrent has no v1 hash to give; a torrent with a v2 swarm gives its v2 hash.
        std::string json = '{' + jsonMembers("path", path) + ',' + jsonMembers("name", facts.name);
        if (!facts.infoHash.empty()) json += ",\"info_hash\":\"" + facts.infoHash + '"';
        if (!facts.infoHashV2.empty()) json += ",\"info_hash_v2\":\"" + facts.infoHashV2 + '"';
        return json + ",\"magnet\":\"" + link + "\",\"total_length\":" + std::to_string(facts.totalLength) +
               ",\"file_count\":" + std::to_string(facts.fileCount) + "}\n";
    }
    }
    return link + '\n';
}

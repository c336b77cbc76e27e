#include "cli/record_format.h"

#include "text/text_encoding.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <ostream>
#include <string_view>

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Small writes gathered in a buffer of its own and handed to the sink (which must outlive it) a few
// KiB at a time.
class PieceBuffer {
public:
    explicit PieceBuffer(TextSink sink) : sink_(sink) {}
    PieceBuffer(const PieceBuffer&) = delete;
    PieceBuffer& operator=(const PieceBuffer&) = delete;
    ~PieceBuffer() { flush(); }

    void put(char c) {
        if (used_ == sizeof buffer_) flush();
        buffer_[used_++] = c;
    }
    void put(std::string_view text) {
        for (const char c : text) put(c);
    }
    void flush() {
        if (used_ > 0) sink_({buffer_, used_});
        used_ = 0;
    }

private:
    TextSink sink_;
    char buffer_[4096];
    std::size_t used_ = 0;
};

void putHexByte(PieceBuffer& out, std::string_view prefix, unsigned char byte) {
    out.put(prefix);
    out.put(kHex[byte >> 4]);
    out.put(kHex[byte & 15]);
}

enum class Escaping {
    // named and tsv: C0, DEL, C1 (C2 80 to C2 9F), U+2028 and U+2029 (E2 80 A8, E2 80 A9) as \xHH
    // of each byte
    text,
    // JSON strings: C0 and DEL as \u00HH, the double quote escaped
    json,
};

// The length of the sequence at the front of `text` that Unicode readers take as a control or a
// line break (see Escaping::text), else 0.
std::size_t unicodeBreakLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (text.size() >= 2 && byte(0) == 0xC2 && byte(1) >= 0x80 && byte(1) <= 0x9F) return 2;
    if (text.size() >= 3 && byte(0) == 0xE2 && byte(1) == 0x80 && (byte(2) == 0xA8 || byte(2) == 0xA9)) return 3;
    return 0;
}

// Backslash escapes for tab, line breaks and the backslash itself, the rest as `escaping` says.
// A piece ends at a character's end, so that no sequence is split between two of them.
void putEscaped(PieceBuffer& out, std::string_view text, Escaping escaping) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\t':
            out.put("\\t");
            continue;
        case '\n':
            out.put("\\n");
            continue;
        case '\r':
            out.put("\\r");
            continue;
        case '\\':
            out.put("\\\\");
            continue;
        default:
            break;
        }
        if (escaping == Escaping::json && c == '"') {
            out.put("\\\"");
        } else if (byte < 0x20 || byte == 0x7f) {
            putHexByte(out, escaping == Escaping::json ? "\\u00" : "\\x", byte);
        } else if (const std::size_t length = escaping == Escaping::text ? unicodeBreakLength(text.substr(i)) : 0) {
            for (std::size_t k = 0; k < length; ++k) putHexByte(out, "\\x", static_cast<unsigned char>(text[i + k]));
            i += length - 1;
        } else {
            out.put(c);
        }
    }
}

void putBase64(PieceBuffer& out, std::string_view bytes) {
    constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (left > 1) group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (left > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
        out.put(kAlphabet[group >> 18]);
        out.put(kAlphabet[(group >> 12) & 63]);
        out.put(left > 1 ? kAlphabet[(group >> 6) & 63] : '=');
        out.put(left > 2 ? kAlphabet[group & 63] : '=');
    }
}

// A JSON member for text that may not be UTF-8: the text as a JSON string (JSON text must be
// Unicode: bytes that are not UTF-8 are decoded from GB18030, and what does not decode becomes
// U+FFFD) and, when it is not UTF-8, its exact bytes beside it ("key_bytes", base64), so that
// nothing is lost in the decoding.
void putJsonMembers(PieceBuffer& out, std::string_view key, std::string_view bytes, const StoredNameText& text) {
    out.put('"');
    out.put(key);
    out.put("\":\"");
    text.write([&out](std::string_view piece) { putEscaped(out, piece, Escaping::json); });
    out.put('"');
    if (isValidUtf8(bytes)) return;
    out.put(",\"");
    out.put(key);
    out.put("_bytes\":\"");
    putBase64(out, bytes);
    out.put('"');
}

// The tracker addresses as a JSON array of strings, in order. An address that is not UTF-8 has
// its bytes outside ASCII percent-encoded, which leaves it the same address.
void putTrackers(PieceBuffer& out, const std::vector<std::string>& trackers) {
    constexpr char kUpperHex[] = "0123456789ABCDEF";
    out.put(",\"trackers\":[");
    for (std::size_t i = 0; i < trackers.size(); ++i) {
        const std::string& tracker = trackers[i];
        out.put(i == 0 ? "\"" : ",\"");
        if (isValidUtf8(tracker)) {
            putEscaped(out, tracker, Escaping::json);
        } else {
            for (const char c : tracker) {
                const auto byte = static_cast<unsigned char>(c);
                if (byte < 0x80) {
                    putEscaped(out, {&c, 1}, Escaping::json);
                } else {
                    out.put('%');
                    out.put(kUpperHex[byte >> 4]);
                    out.put(kUpperHex[byte & 15]);
                }
            }
        }
        out.put('"');
    }
    out.put(']');
}

// "creation_date" in ISO 8601, UTC, to the second; a date outside the years 0000 to 9999 as the
// number stored, in "creation_date_raw".
std::string creationDateMember(std::int64_t seconds) {
    static_assert(sizeof(std::time_t) >= sizeof(std::int64_t));
    const auto time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    if (::gmtime_r(&time, &utc) && utc.tm_year >= -1900 && utc.tm_year <= 9999 - 1900) {
        char text[80];
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                      utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
        return ",\"creation_date\":\"" + std::string(text) + '"';
    }
    return ",\"creation_date_raw\":" + std::to_string(seconds);
}

}  // namespace

RecordLink::RecordLink(const TorrentFacts& facts, bool fullLinks) {
    if (fullLinks)
        fullLink_.emplace(facts);
    else
        defaultLink_ = defaultMagnetLink(facts.infoHash, facts.infoHashV2);
}

void RecordLink::write(TextSink piece) const {
    if (fullLink_)
        fullLink_->write(piece);
    else
        piece(defaultLink_);
}

std::string base64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    const auto append = [&out](std::string_view piece) { out += piece; };
    {
        PieceBuffer buffer(append);
        putBase64(buffer, bytes);
    }
    return out;
}

void writeRecord(std::ostream& out, const std::string& path, const TorrentFacts& facts, OutputFormat format,
                 bool fullLinks) {
    // Everything that takes memory first.
    const RecordLink link(facts, fullLinks);
    const StoredNameText name(facts.name);
    const std::optional<StoredNameText> pathText =
        format == OutputFormat::json ? std::optional<StoredNameText>(std::in_place, path) : std::nullopt;
    std::string numbers;
    if (format == OutputFormat::json) {
        // A v2-only torrent has no v1 hash to give; a torrent with a v2 swarm gives its v2 hash.
        if (!facts.infoHash.empty()) numbers += ",\"info_hash\":\"" + facts.infoHash + '"';
        if (!facts.infoHashV2.empty()) numbers += ",\"info_hash_v2\":\"" + facts.infoHashV2 + '"';
    }
    const bool json = format == OutputFormat::json;
    const std::string lengths = json ? ",\"total_length\":" + std::to_string(facts.totalLength) +
                                           ",\"file_count\":" + std::to_string(facts.fileCount) +
                                           ",\"piece_length\":" + std::to_string(facts.pieceLength) +
                                           ",\"private\":" + (facts.isPrivate ? "true" : "false")
                                     : std::string();
    const std::string created = json && facts.creationDate ? creationDateMember(*facts.creationDate) : std::string();
    std::optional<StoredNameText> createdBy, comment;
    if (json && facts.createdBy) createdBy.emplace(*facts.createdBy);
    if (json && facts.comment) comment.emplace(*facts.comment);

    const auto toStream = [&out](std::string_view piece) {
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    };
    PieceBuffer buffer(toStream);
    const auto putLink = [&] { link.write([&buffer](std::string_view piece) { buffer.put(piece); }); };
    const auto putName = [&] {
        name.write([&buffer](std::string_view piece) { putEscaped(buffer, piece, Escaping::text); });
    };
    switch (format) {
    case OutputFormat::links:
        putLink();
        break;
    case OutputFormat::named:
        buffer.put('[');
        putName();
        buffer.put(']');
        putLink();
        break;
    case OutputFormat::tsv:
        putEscaped(buffer, path, Escaping::text);
        buffer.put('\t');
        putName();
        buffer.put('\t');
        putLink();
        break;
    case OutputFormat::json:
        buffer.put('{');
        putJsonMembers(buffer, "path", path, *pathText);
        buffer.put(',');
        putJsonMembers(buffer, "name", facts.name, name);
        buffer.put(numbers);
        buffer.put(",\"magnet\":\"");
        putLink();
        buffer.put('"');
        buffer.put(lengths);
        putTrackers(buffer, facts.trackers);
        buffer.put(created);
        if (createdBy) {
            buffer.put(',');
            putJsonMembers(buffer, "created_by", *facts.createdBy, *createdBy);
        }
        if (comment) {
            buffer.put(',');
            putJsonMembers(buffer, "comment", *facts.comment, *comment);
        }
        buffer.put('}');
        break;
    }
    buffer.put('\n');
}

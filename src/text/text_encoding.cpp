#include "text/text_encoding.h"

#include <iconv.h>
#include <algorithm>
#include <cerrno>
#include <iterator>
#include <new>
#include <utility>

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

void appendUtf8(char32_t code, std::string& out) {
    if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    }
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
}

// One iconv conversion descriptor, closed when it goes out of scope.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
    ~Iconv() {
        if (isOpen()) ::iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool isOpen() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    struct Prefix {
        std::size_t taken;  // bytes consumed
        bool cutShort;      // what stopped it is a character cut off by the input's end
    };

    // Converts as much of `input` as it can and appends it to `output`. Stops at the first
    // sequence that does not convert and gives the number of bytes consumed up to it.
    Prefix convertPrefix(std::string_view input, std::string& output) {
        char* in = const_cast<char*>(input.data());  // iconv does not write through it
        std::size_t inLeft = input.size();
        char chunk[4096];
        int error = 0;
        for (;;) {
            char* out = chunk;
            std::size_t outLeft = sizeof chunk;
            const std::size_t result = ::iconv(cd_, &in, &inLeft, &out, &outLeft);
            error = result == static_cast<std::size_t>(-1) ? errno : 0;
            output.append(chunk, static_cast<std::size_t>(out - chunk));
            if (error != E2BIG) break;
        }
        ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        return {input.size() - inLeft, error == EINVAL};
    }

    // The whole input converted, or none when any part of it does not convert.
    std::optional<std::string> convert(std::string_view input) {
        if (!isOpen()) return std::nullopt;
        std::string output;
        if (convertPrefix(input, output).taken != input.size()) return std::nullopt;
        return output;
    }

private:
    iconv_t cd_;
};

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::size_t utf8SequenceLength(std::string_view bytes) {
    if (bytes.empty()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char lead = *p;
    if (lead < 0x80) return 1;
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;  // overlong
        else if (lead == 0xED)
            high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;  // overlong
        else if (lead == 0xF4)
            high = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    if (bytes.size() < length || p[1] < low || p[1] > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!isContinuation(p[i])) return 0;
    return length;
}

bool isValidUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t length = utf8SequenceLength(bytes);
        if (length == 0) return false;
        bytes.remove_prefix(length);
    }
    return true;
}

std::string standardFormOfLegacyPrivateUse(std::string_view utf8) {
    // Characters that GB18030-2005 could only reach through private-use code points, and the
    // standard code points that GB18030-2022 (and glibc's converter) gives the same byte codes.
    static constexpr std::pair<char32_t, char32_t> kLegacy[] = {
        {0xE78D, 0xFE10},  {0xE78E, 0xFE12},  {0xE78F, 0xFE11}, {0xE790, 0xFE13}, {0xE791, 0xFE14},  {0xE792, 0xFE15},
        {0xE793, 0xFE16},  {0xE794, 0xFE17},  {0xE795, 0xFE18}, {0xE796, 0xFE19}, {0xE816, 0x20087}, {0xE817, 0x20089},
        {0xE818, 0x200CC}, {0xE81E, 0x9FB4},  {0xE826, 0x9FB5}, {0xE82B, 0x9FB6}, {0xE82C, 0x9FB7},  {0xE831, 0x215D7},
        {0xE832, 0x9FB8},  {0xE83B, 0x2298F}, {0xE843, 0x9FB9}, {0xE854, 0x9FBA}, {0xE855, 0x241FE}, {0xE864, 0x9FBB},
    };
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        // Every legacy code point is a three-byte sequence EE 9E xx or EE A0/A1 xx.
        if (static_cast<unsigned char>(utf8[i]) == 0xEE && i + 2 < utf8.size()) {
            const char32_t code = (char32_t{0xE} << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
                                  (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
            const auto* found = std::find_if(std::begin(kLegacy), std::end(kLegacy),
                                             [code](const auto& entry) { return entry.first == code; });
            if (found != std::end(kLegacy)) {
                appendUtf8(found->second, out);
                i += 3;
                continue;
            }
        }
        out += utf8[i++];
    }
    return out;
}

std::optional<std::string> gb18030FromUtf8(std::string_view utf8) {
    // Checked here so that strictness does not depend on the iconv build.
    if (!isValidUtf8(utf8)) return std::nullopt;
    Iconv encoder("GB18030", "UTF-8");
    if (utf8.find('\xEE') == std::string_view::npos) return encoder.convert(utf8);
    return encoder.convert(standardFormOfLegacyPrivateUse(utf8));
}

std::optional<std::string> utf8FromGb18030(std::string_view gb18030) {
    return Iconv("UTF-8", "GB18030").convert(gb18030);
}

std::string tableNameFromStored(const std::string& stored) {
    auto converted = gb18030FromUtf8(stored);
    return converted && !converted->empty() ? std::move(*converted) : stored;
}

namespace {

// Walks GB18030 bytes: `decoded` gets each run that decodes, as the bytes and their UTF-8;
// `undecodable` each byte that starts no character. Unless `atEnd`, a character cut off by the
// end of `bytes` is left for more bytes to complete: the number of bytes left (at most 3) is
// returned. None when no decoder could be had.
template <typename Decoded, typename Undecodable>
std::optional<std::size_t> walkGb18030(std::string_view bytes, bool atEnd, Decoded decoded, Undecodable undecodable) {
    Iconv decoder("UTF-8", "GB18030");
    if (!decoder.isOpen()) return std::nullopt;
    std::string utf8;
    while (!bytes.empty()) {
        utf8.clear();
        const auto [taken, cutShort] = decoder.convertPrefix(bytes, utf8);
        decoded(bytes.substr(0, taken), utf8);
        bytes.remove_prefix(taken);
        if (bytes.empty() || (cutShort && !atEnd)) break;
        undecodable(bytes.front());
        bytes.remove_prefix(1);
    }
    return bytes.size();
}

// Appends the display text of `bytes` to `text` (see walkGb18030).
std::optional<std::size_t> appendDisplayText(std::string_view bytes, bool atEnd, std::string& text) {
    return walkGb18030(
        bytes, atEnd, [&text](std::string_view, const std::string& utf8) { text += utf8; },
        [&text](char) { text += kReplacementCharacter; });
}

}  // namespace

std::string displayTextFromGb18030(std::string_view gb18030) {
    std::string text;
    return appendDisplayText(gb18030, true, text) ? text : std::string();
}

bool Gb18030Decoder::decode(std::string_view piece, std::string& out) {
    if (!held_.empty()) {
        // The held bytes with enough of the piece to finish every character they start (one
        // begins at most 3 bytes before the piece and is at most 4 long); the walk then goes on
        // in the piece itself, where that head's walk stopped.
        const std::string head = held_ + std::string(piece.substr(0, 3));
        const auto left = appendDisplayText(head, false, out);
        if (!left) return false;
        const std::size_t taken = head.size() - *left;
        if (taken < held_.size()) {  // only when the piece was too short to finish a character
            held_ = head.substr(taken);
            return true;
        }
        piece.remove_prefix(taken - held_.size());
        held_.clear();
    }
    const auto left = appendDisplayText(piece, false, out);
    if (!left) return false;
    held_.assign(piece.substr(piece.size() - *left));
    return true;
}

bool Gb18030Decoder::finish(std::string& out) {
    const bool walked = appendDisplayText(held_, true, out).has_value();
    held_.clear();
    return walked;
}

namespace {

// ASCII and two-byte codes only: every two-byte code (lead 81-FE, trail 40-7E or 80-FE) is a
// GB18030 character, so such text, which every GBK name is, needs no decoder to be checked.
bool isAsciiOrTwoByteGb18030(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) continue;
        if (lead == 0x80 || lead == 0xFF || i + 1 == bytes.size()) return false;
        const auto trail = static_cast<unsigned char>(bytes[++i]);
        if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
    }
    return true;
}

}  // namespace

std::string gb18030WithBadBytesMarked(std::string_view bytes, char mark) {
    if (isAsciiOrTwoByteGb18030(bytes)) return std::string(bytes);
    std::string marked;
    marked.reserve(bytes.size());
    const bool walked =
        walkGb18030(
            bytes, true, [&marked](std::string_view original, const std::string&) { marked += original; },
            [&marked, mark](char) { marked += mark; })
            .has_value();
    return walked ? marked : std::string(bytes.size(), mark);
}

std::string utf8FromStoredName(const std::string& stored) {
    return isValidUtf8(stored) ? stored : displayTextFromGb18030(stored);
}

StoredNameText::StoredNameText(std::string_view stored) : stored_(stored) {
    if (isValidUtf8(stored)) return;
    const iconv_t decoder = ::iconv_open("UTF-8", "GB18030");
    if (decoder == reinterpret_cast<iconv_t>(-1)) throw std::bad_alloc();
    decoder_ = decoder;
}

StoredNameText::~StoredNameText() {
    if (decoder_) ::iconv_close(static_cast<iconv_t>(decoder_));
}

void StoredNameText::write(TextSink piece) const {
    if (!decoder_) {
        if (!stored_.empty()) piece(stored_);
        return;
    }
    // As displayTextFromGb18030: each byte that starts no character (or a cut-short one at the end)
    // becomes U+FFFD, and decoding goes on after it.
    const auto decoder = static_cast<iconv_t>(decoder_);
    char* in = const_cast<char*>(stored_.data());  // iconv does not write through it
    std::size_t inLeft = stored_.size();
    char chunk[4096];
    while (inLeft > 0) {
        char* out = chunk;
        std::size_t outLeft = sizeof chunk;
        const std::size_t result = ::iconv(decoder, &in, &inLeft, &out, &outLeft);
        const int error = errno;
        if (out != chunk) piece({chunk, static_cast<std::size_t>(out - chunk)});
        if (result != static_cast<std::size_t>(-1) || error == E2BIG) continue;
        piece(kReplacementCharacter);
        ++in;
        --inLeft;
        ::iconv(decoder, nullptr, nullptr, nullptr, nullptr);
    }
}

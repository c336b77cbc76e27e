#pragma once

// Conversions between UTF-8 and GB18030 (a superset of GBK with the same bytes for every GBK
// character, able to encode all of Unicode). All go through one small iconv wrapper; none throws.

#include "text/text_sink.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// None when the bytes are not valid UTF-8 (or are cut short). The 24 private-use characters that
// GB18030-2005 assigned to two-byte codes are written with those codes.
std::optional<std::string> gb18030FromUtf8(std::string_view utf8);
// Valid UTF-8 with those 24 private-use characters replaced by the standard characters that the
// same codes stand for today: what a text reads as after a trip through GB18030.
std::string standardFormOfLegacyPrivateUse(std::string_view utf8);
// None when the bytes are not valid GB18030.
std::optional<std::string> utf8FromGb18030(std::string_view gb18030);

bool isValidUtf8(std::string_view bytes);
// The length of the valid UTF-8 sequence that `bytes` begin with; 0 when they begin with none.
std::size_t utf8SequenceLength(std::string_view bytes);

// A torrent name as the tables hold it: valid UTF-8 converted to GB18030, anything else kept.
std::string tableNameFromStored(const std::string& stored);
// A table name (GB18030 bytes) for display: decoded, bytes that do not decode replaced by U+FFFD.
std::string displayTextFromGb18030(std::string_view gb18030);
// displayTextFromGb18030 for a text that comes in pieces: the pieces' outputs put together are the
// display text of the whole, and each is whole UTF-8 characters. A character cut by a piece's end
// is held back (at most 3 bytes) and decoded with the next piece.
class Gb18030Decoder {
public:
    // Appends the text of the bytes held back and `piece`. False, and nothing more appended, when
    // no decoder could be had (iconv_open failed: with glibc, which has GB18030, only for want of memory).
    bool decode(std::string_view piece, std::string& out);
    // The text has ended: appends what the held bytes give at the end of a text (U+FFFD for each
    // byte that starts no character). False as for decode.
    bool finish(std::string& out);

private:
    std::string held_;
};
// The bytes kept where they form GB18030 characters; each byte that starts none becomes `mark`.
std::string gb18030WithBadBytesMarked(std::string_view bytes, char mark);
// A stored torrent name as UTF-8: valid UTF-8 as it is, anything else decoded from GB18030.
std::string utf8FromStoredName(const std::string& stored);

// A stored torrent name as utf8FromStoredName gives it, handed out in pieces of whole characters
// without a copy of it being made: valid UTF-8 as one piece, other bytes decoded from GB18030 a
// few KiB at a time. Its decoder is had when it is made (which throws std::bad_alloc when it
// cannot be): handing out the pieces then needs no memory.
class StoredNameText {
public:
    explicit StoredNameText(std::string_view stored);
    ~StoredNameText();
    StoredNameText(const StoredNameText&) = delete;
    StoredNameText& operator=(const StoredNameText&) = delete;

    void write(TextSink piece) const;

private:
    std::string_view stored_;
    void* decoder_ = nullptr;  // an iconv_t, open only when the name is not UTF-8
};

#pragma once

// A decoded bencode value kept as a compact index over the bytes it came from, instead of one heap
// object per value. Reading a torrent touches only the few values it needs; CAtom trees are built
// from the index only when a caller asks for one (toAtom).
//
// The index is an array of 32-bit words in the order the values are written: one word per value
// holding the offset of its first byte ('i', 'l', 'd' or a length digit), and for each list or
// dictionary with at least one byte other than 'e' after its opening letter a second word right
// after the first: the index of the word just past everything it holds. What a value is, where a
// string's bytes lie and what an integer says is read again from the bytes when asked. Every value
// takes at least two bytes of input and every second word stands for a closing 'e' of its own
// (or for one of the at most kMaxBencodeDepth containers left open at the end), so the index never
// has more words than the input has bytes plus that depth.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class CAtom;

// Deepest nesting of lists and dictionaries the decoder accepts; deeper input does not decode.
inline constexpr int kMaxBencodeDepth = 512;

enum class DecodeStatus {
    ok,
    notBencoded,    // the bytes there are not a bencoded value
    tooManyValues,  // more values than the index may hold for an input of this size
    outOfMemory,    // the index could not be had
};

enum class BencodeKind : std::uint8_t { integer, string, list, dictionary };

// Words of index allowed for `inputBytes` bytes of input: three bytes of index for each byte of
// input plus 16 MiB. Only inputs over 16 MiB made mostly of nested lists and dictionaries reach it.
std::size_t maxBencodeIndexWords(std::size_t inputBytes);

// One value inside a decoded document; a default-constructed one is "none". It refers into the
// document's bytes and index and is valid while both live (moving the document keeps it valid).
// Asked for what it does not hold, a value answers with nothing: none is of no kind, an integer
// of none or of another kind is 0, its bytes and text are empty, it has no items or entries.
class BencodeValue {
public:
    BencodeValue() = default;

    explicit operator bool() const { return words_ != nullptr; }
    bool isInteger() const { return words_ && kind() == BencodeKind::integer; }
    bool isString() const { return words_ && kind() == BencodeKind::string; }
    bool isList() const { return words_ && kind() == BencodeKind::list; }
    bool isDictionary() const { return words_ && kind() == BencodeKind::dictionary; }

    // The number an integer holds; 0 for anything else.
    std::int64_t integer() const;
    // The bytes a string holds; empty for anything else.
    std::string_view bytes() const;
    // Decimal for integers, the bytes with zero bytes shown as spaces for strings, empty otherwise.
    std::string text() const;

    // Calls visit(item) for each item of a list, in order; never for anything else.
    template <typename Visit>
    void forEachItem(Visit&& visit) const {
        if (!isList()) return;
        for (std::uint32_t at = firstChild(), end = childrenEnd(); at < end; at = nextSibling(at)) visit(at_(at));
    }
    // Calls visit(key, value) for each entry of a dictionary as written, duplicates included;
    // never for anything else.
    template <typename Visit>
    void forEachEntry(Visit&& visit) const {
        if (!isDictionary()) return;
        for (std::uint32_t at = firstChild(), end = childrenEnd(); at < end;) {
            const std::uint32_t value = at + 1;
            visit(at_(at), at_(value));
            at = nextSibling(value);
        }
    }
    // Calls visit(key, value) for each key of a dictionary once, with the value of its first
    // occurrence, in key order (in written order when the keys are written in order).
    void forEachDistinctEntry(const std::function<void(const BencodeValue&, const BencodeValue&)>& visit) const;
    // The value stored under `key` in a dictionary; none when there is none or this is no
    // dictionary. A key written twice counts at its first occurrence, unlike in a CAtomDicti:
    // that is what BitTorrent clients read (libtorrent and Transmission take the first "info" of
    // a torrent, and the first of any repeated key inside it), and a link must name the swarm
    // of the torrent a client opens.
    // Keys compare with their zero bytes shown as spaces, as CAtomDicti stores them.
    BencodeValue lookup(std::string_view key) const;
    // True when this string, read as a dictionary key, is `key`; false for anything but a string.
    bool isKey(std::string_view key) const;

    // The value as a CAtom tree (null for none). Strings of 1 KiB or more refer into the bytes and
    // keep `owner` alive when it is given; shorter ones, and all of them without an owner, are copied.
    std::unique_ptr<CAtom> toAtom(const std::shared_ptr<const void>& owner = nullptr) const;

private:
    friend class BencodeDocument;
    BencodeValue(const std::uint8_t* bytes, const std::uint32_t* words, std::uint32_t inputEnd, std::uint32_t word)
        : bytes_(bytes), words_(words), inputEnd_(inputEnd), word_(word) {}

    BencodeValue at_(std::uint32_t word) const { return {bytes_, words_, inputEnd_, word}; }
    // Only for a value that is not none.
    BencodeKind kind() const {
        switch (bytes_[offset()]) {
        case 'i':
            return BencodeKind::integer;
        case 'l':
            return BencodeKind::list;
        case 'd':
            return BencodeKind::dictionary;
        default:
            return BencodeKind::string;
        }
    }
    std::uint32_t offset() const { return words_[word_]; }
    bool hasChildren() const { return offset() + 1 < inputEnd_ && bytes_[offset() + 1] != 'e'; }
    std::uint32_t firstChild() const { return word_ + 2; }
    std::uint32_t childrenEnd() const { return hasChildren() ? words_[word_ + 1] : word_ + 2; }
    std::uint32_t nextSibling(std::uint32_t word) const {
        const BencodeValue value = at_(word);
        const std::uint8_t lead = bytes_[value.offset()];
        return (lead == 'l' || lead == 'd') && value.hasChildren() ? words_[word + 1] : word + 1;
    }

    const std::uint8_t* bytes_ = nullptr;
    const std::uint32_t* words_ = nullptr;
    std::uint32_t inputEnd_ = 0;
    std::uint32_t word_ = 0;
};

// The value that starts at `position` in `buffer[0, end)`, with what decoding found out.
// The document refers to the buffer, which must outlive it; inputs of 4 GiB or more do not decode.
class BencodeDocument {
public:
    BencodeDocument() = default;
    // Every element is read as written (leading zeros, signs, white space before digits). When
    // `watchKey` is not empty and the value is a dictionary, the bytes of its value under that key
    // (the first occurrence, as lookup finds it) are noted.
    BencodeDocument(const std::uint8_t* buffer, std::size_t end, std::size_t position, std::string_view watchKey = {});
    BencodeDocument(std::string_view bytes, std::string_view watchKey = {})
        : BencodeDocument(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 0, watchKey) {}

    DecodeStatus status() const { return status_; }
    // The decoded value; none unless the status is ok.
    BencodeValue root() const;
    // Index just past the last byte the value occupies.
    std::size_t end() const { return end_; }
    // False when a list or dictionary ran into the end of the input without its 'e'.
    bool complete() const { return complete_; }
    // Where the value under the watched key lay: [watchedBegin, watchedEnd), when found.
    bool watchedFound() const { return watchedFound_; }
    std::size_t watchedBegin() const { return watchedBegin_; }
    std::size_t watchedEnd() const { return watchedEnd_; }
    // Words of index in use (see the top of this file).
    std::size_t indexWords() const { return count_; }

private:
    struct FreeWords {
        std::size_t bytes;  // as taken
        void operator()(std::uint32_t* words) const;
    };
    void decode(std::size_t position, std::string_view watchKey);

    const std::uint8_t* buffer_ = nullptr;
    std::size_t inputEnd_ = 0;
    std::unique_ptr<std::uint32_t, FreeWords> words_;
    std::uint32_t count_ = 0;
    DecodeStatus status_ = DecodeStatus::notBencoded;
    std::size_t end_ = 0;
    bool complete_ = true;
    bool watchedFound_ = false;
    std::size_t watchedBegin_ = 0;
    std::size_t watchedEnd_ = 0;
};

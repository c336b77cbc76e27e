#pragma once

// In-memory bencode values (integers, byte strings, lists, dictionaries) and their codec.
// Byte strings are held in std::string; every byte value, zero included, is allowed. Decoding goes
// through BencodeDocument, which reads a file without building these; they are made on request.

#include "torrent/bencode_document.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

class CAtom {
public:
    virtual ~CAtom() = default;

    virtual bool isIntAtom() const { return false; }
    virtual bool isLongAtom() const { return false; }
    virtual bool isListAtom() const { return false; }
    virtual bool isDictiAtom() const { return false; }
    virtual bool isStringAtom() const { return false; }

    // Byte length of the canonical encoding.
    virtual std::int64_t encodedSize() const = 0;
    virtual std::int64_t textLength() const = 0;
    // Text form: decimal for integers, the bytes (zero bytes shown as spaces) for strings, empty for containers.
    virtual std::string asText() const = 0;
    // Deep copy.
    virtual std::unique_ptr<CAtom> clone() const = 0;
};

class CAtomInt final : public CAtom {
public:
    explicit CAtomInt(std::int32_t value = 0) : value_(value) {}
    bool isIntAtom() const override { return true; }
    std::int64_t encodedSize() const override;
    std::int64_t textLength() const override;
    std::string asText() const override;
    std::unique_ptr<CAtom> clone() const override { return std::make_unique<CAtomInt>(*this); }
    std::int32_t number() const { return value_; }
    void setNumber(std::int32_t value) { value_ = value; }

private:
    std::int32_t value_;
};

class CAtomLong final : public CAtom {
public:
    explicit CAtomLong(std::int64_t value = 0) : value_(value) {}
    bool isLongAtom() const override { return true; }
    std::int64_t encodedSize() const override;
    std::int64_t textLength() const override;
    std::string asText() const override;
    std::unique_ptr<CAtom> clone() const override { return std::make_unique<CAtomLong>(*this); }
    std::int64_t number() const { return value_; }
    void setNumber(std::int64_t value) { value_ = value; }

private:
    std::int64_t value_;
};

class CAtomString final : public CAtom {
public:
    CAtomString() = default;
    CAtomString(const void* bytes, std::int32_t count) { assignBytes(bytes, count); }
    explicit CAtomString(std::string bytes) : owned_(std::move(bytes)) {}
    // Refers to bytes that `owner` keeps alive instead of copying them; copies share them too.
    CAtomString(std::string_view bytes, std::shared_ptr<const void> owner) : shared_(bytes), owner_(std::move(owner)) {}
    bool isStringAtom() const override { return true; }
    std::int64_t encodedSize() const override;
    std::int64_t textLength() const override { return static_cast<std::int64_t>(bytes().size()); }
    std::string asText() const override;
    std::unique_ptr<CAtom> clone() const override { return std::make_unique<CAtomString>(*this); }

    // A count of 0 or less leaves the string empty.
    void assignBytes(const void* bytes, std::int32_t count);
    // A copy of the bytes; none for an empty string.
    std::optional<std::string> bytesCopy() const;
    std::string_view bytes() const { return owner_ ? shared_ : std::string_view(owned_); }

private:
    std::string owned_;
    std::string_view shared_;  // used while owner_ is set
    std::shared_ptr<const void> owner_;
};

class CAtomList final : public CAtom {
public:
    using Items = std::vector<std::unique_ptr<CAtom>>;

    CAtomList() = default;
    CAtomList(const CAtomList& other);
    CAtomList& operator=(const CAtomList&) = delete;
    bool isListAtom() const override { return true; }
    std::int64_t encodedSize() const override;
    std::int64_t textLength() const override { return 0; }
    std::string asText() const override { return {}; }
    std::unique_ptr<CAtom> clone() const override { return std::make_unique<CAtomList>(*this); }

    bool isEmpty() const { return items_.empty(); }
    void clearItems() { items_.clear(); }
    // Borrowed pointers; the list keeps ownership.
    std::vector<CAtom*> itemsCopy() const;
    const Items& itemsRef() const { return items_; }
    void append(std::unique_ptr<CAtom> item) { items_.push_back(std::move(item)); }
    // Fisher-Yates shuffle with the caller's generator.
    void shuffleItems(std::mt19937& generator);

private:
    Items items_;
};

class CAtomDicti final : public CAtom {
public:
    // std::string compares as unsigned bytes, a proper prefix first: the canonical key order.
    using Entries = std::map<std::string, std::unique_ptr<CAtom>>;

    CAtomDicti() = default;
    CAtomDicti(const CAtomDicti& other) { assignFrom(other); }
    CAtomDicti& operator=(const CAtomDicti&) = delete;
    CAtomDicti(CAtomDicti&&) = default;
    CAtomDicti& operator=(CAtomDicti&&) = default;
    bool isDictiAtom() const override { return true; }
    std::int64_t encodedSize() const override;
    std::int64_t textLength() const override { return 0; }
    std::string asText() const override { return {}; }
    std::unique_ptr<CAtom> clone() const override { return std::make_unique<CAtomDicti>(*this); }

    bool isEmpty() const { return entries_.empty(); }
    void clearEntries() { entries_.clear(); }
    // Borrowed pointers; the dictionary keeps ownership.
    std::map<std::string, CAtom*> entriesCopy() const;
    const Entries& entriesRef() const { return entries_; }
    CAtom* lookup(const std::string& key) const;
    // Replaces (and destroys) any value already stored under the key.
    void store(const std::string& key, std::unique_ptr<CAtom> value);
    void assignFrom(const CAtomDicti& other);

private:
    Entries entries_;
};

// What a decode found out besides the value.
struct DecodeReport {
    // In: when not empty and the value is a dictionary, note where its value under this key lies.
    std::string watchKey;
    // In: when set, it keeps the decoded buffer alive, and long byte strings refer into the buffer
    // instead of being copied (a torrent's "pieces" is most of the file).
    std::shared_ptr<const void> bufferOwner;
    // Out: index just past the last byte the value occupies.
    std::size_t end = 0;
    // Out: false when a list or dictionary ran into the end of the input without its 'e'.
    bool complete = true;
    // Out: the bytes [watchedBegin, watchedEnd) held the value under watchKey (its first occurrence).
    bool watchedFound = false;
    std::size_t watchedBegin = 0;
    std::size_t watchedEnd = 0;
};

// Decodes the value that starts at `position` into a CAtom tree; none when the bytes there are
// not bencoded (or hold more values than BencodeDocument takes for their size). Every element is
// read as written (leading zeros, signs, white space before digits), and the position moves on by
// the bytes actually consumed.
std::unique_ptr<CAtom> decodeAtom(const std::uint8_t* buffer, std::size_t end, std::size_t position,
                                  DecodeReport* report = nullptr);
std::unique_ptr<CAtom> decodeAtom(std::string_view bytes, DecodeReport* report = nullptr);

// The canonical encoding: shortest integers, dictionary keys in order, each once.
std::string encodeAtom(const CAtom& value);

/*
 * Gives each bencode atom its exact encoded size and text form, and writes atom trees back to
 * bencode. encodedSize adds up byte counts without building any output, and encodeAtom uses it to
 * reserve before encodeInto writes recursively. decodeAtom parses with BencodeDocument, copies the
 * parse positions into the optional report, and converts the root value into atoms. Lists and
 * dictionaries own their items and deep-copy them with clone.
 */
#include "torrent/bencode.h"

#include <charconv>

namespace {

// 24 characters hold any int64 (at most 19 digits and a sign); for -42, the length is 3.
std::int64_t decimalLength(std::int64_t value) {
    char digits[24];
    return std::to_chars(digits, digits + sizeof digits, value).ptr - digits;
}

std::string decimal(std::int64_t value) {
    char digits[24];
    return {digits, std::to_chars(digits, digits + sizeof digits, value).ptr};
}

void showZerosAsSpaces(std::string& bytes) {
    for (char& c : bytes)
        if (c == '\0') c = ' ';
}

}  // namespace

// The 2 covers 'i' and 'e': a value of 42 encodes as "i42e", which is 4 bytes.
std::int64_t CAtomInt::encodedSize() const { return 2 + decimalLength(value_); }
std::int64_t CAtomInt::textLength() const { return decimalLength(value_); }
std::string CAtomInt::asText() const { return decimal(value_); }

std::int64_t CAtomLong::encodedSize() const { return 2 + decimalLength(value_); }
std::int64_t CAtomLong::textLength() const { return decimalLength(value_); }
std::string CAtomLong::asText() const { return decimal(value_); }

// A 5-byte string encodes as "5:" followed by its bytes, which is 7 bytes.
std::int64_t CAtomString::encodedSize() const {
    const auto count = static_cast<std::int64_t>(bytes().size());
    return decimalLength(count) + 1 + count;
}

// Zero bytes become spaces only in this text form; bytes() and the encoding keep them.
std::string CAtomString::asText() const {
    std::string text(bytes());
    showZerosAsSpaces(text);
    return text;
}

// Drops any shared buffer first, so the string then owns a copy; a count of zero or less leaves it
// empty.
void CAtomString::assignBytes(const void* bytes, std::int32_t count) {
    owner_.reset();
    shared_ = {};
    if (count > 0)
        owned_.assign(static_cast<const char*>(bytes), static_cast<std::size_t>(count));
    else
        owned_.clear();
}

// An empty string gives none, just as an absent one would.
std::optional<std::string> CAtomString::bytesCopy() const {
    if (bytes().empty()) return std::nullopt;
    return std::string(bytes());
}

CAtomList::CAtomList(const CAtomList& other) : CAtom() {
    items_.reserve(other.items_.size());
    for (const auto& item : other.items_) items_.push_back(item->clone());
}

// The 2 covers 'l' and 'e'; each item adds its own encoded size.
std::int64_t CAtomList::encodedSize() const {
    std::int64_t size = 2;
    for (const auto& item : items_) size += item->encodedSize();
    return size;
}

// The pointers are not owning and stay valid only while this list holds its items.
std::vector<CAtom*> CAtomList::itemsCopy() const {
    std::vector<CAtom*> copy;
    copy.reserve(items_.size());
    for (const auto& item : items_) copy.push_back(item.get());
    return copy;
}

// Each step swaps item i with one at an index from 0 to i; a list with fewer than two items is
// left unchanged.
void CAtomList::shuffleItems(std::mt19937& generator) {
    for (std::size_t i = 1; i < items_.size(); ++i) {
        const std::size_t j = generator() % (i + 1);
        std::swap(items_[i], items_[j]);
    }
}

// A dictionary holding key "ab" with the integer 1 encodes as "d2:abi1ee": 2 + 4 + 3 = 9 bytes.
std::int64_t CAtomDicti::encodedSize() const {
    std::int64_t size = 2;
    for (const auto& [key, value] : entries_) {
        const auto keyLength = static_cast<std::int64_t>(key.size());
        size += decimalLength(keyLength) + 1 + keyLength + value->encodedSize();
    }
    return size;
}

std::map<std::string, CAtom*> CAtomDicti::entriesCopy() const {
    std::map<std::string, CAtom*> copy;
    for (const auto& [key, value] : entries_) copy.emplace_hint(copy.end(), key, value.get());
    return copy;
}

// An absent key gives nullptr; the dictionary still owns what is returned.
CAtom* CAtomDicti::lookup(const std::string& key) const {
    const auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : found->second.get();
}

// An existing key's value is replaced, and the old value is destroyed.
void CAtomDicti::store(const std::string& key, std::unique_ptr<CAtom> value) {
    entries_.insert_or_assign(key, std::move(value));
}

void CAtomDicti::assignFrom(const CAtomDicti& other) {
    // Without this guard, clearEntries would erase the very entries about to be copied.
    if (&other == this) return;
    clearEntries();
    for (const auto& [key, value] : other.entries_) entries_.emplace_hint(entries_.end(), key, value->clone());
}

std::unique_ptr<CAtom> decodeAtom(const std::uint8_t* buffer, std::size_t end, std::size_t position,
                                  DecodeReport* report) {
    const BencodeDocument document(buffer, end, position,
                                   report ? std::string_view(report->watchKey) : std::string_view());
    const BencodeValue root = document.root();
    // On a failed parse, the report is left as it was.
    if (!root) return nullptr;
    if (report) {
        report->end = document.end();
        report->complete = document.complete();
        report->watchedFound = document.watchedFound();
        report->watchedBegin = document.watchedBegin();
        report->watchedEnd = document.watchedEnd();
    }
    // The report's bufferOwner is handed to the conversion; without a report, nullptr is passed.
    return root.toAtom(report ? report->bufferOwner : nullptr);
}

std::unique_ptr<CAtom> decodeAtom(std::string_view bytes, DecodeReport* report) {
    return decodeAtom(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 0, report);
}

namespace {

void encodeInto(const CAtom& value, std::string& out) {
    if (value.isIntAtom() || value.isLongAtom()) {
        out += 'i';
        out += value.asText();
        out += 'e';
    } else if (value.isStringAtom()) {
        // The raw bytes are written, not asText, so any zero bytes stay as they are.
        const std::string_view bytes = static_cast<const CAtomString&>(value).bytes();
        out += decimal(static_cast<std::int64_t>(bytes.size()));
        out += ':';
        out += bytes;
    } else if (value.isListAtom()) {
        out += 'l';
        for (const auto& item : static_cast<const CAtomList&>(value).itemsRef()) encodeInto(*item, out);
        out += 'e';
    } else if (value.isDictiAtom()) {
        out += 'd';
        // Keys are written in the order entriesRef gives them; an atom of no known kind writes
        // nothing.
        for (const auto& [key, item] : static_cast<const CAtomDicti&>(value).entriesRef()) {
            out += decimal(static_cast<std::int64_t>(key.size()));
            out += ':';
            out += key;
            encodeInto(*item, out);
        }
        out += 'e';
    }
}

}  // namespace

std::string encodeAtom(const CAtom& value) {
    std::string out;
    // encodedSize matches what encodeInto writes, so the output is built without reallocating.
    out.reserve(static_cast<std::size_t>(value.encodedSize()));
    encodeInto(value, out);
    return out;
}

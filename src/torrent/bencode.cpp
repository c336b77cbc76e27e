#include "torrent/bencode.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace {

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

bool isDigit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

// The decoder walks nested lists and dictionaries with an explicit stack, so hostile nesting
// costs heap memory bounded by kMaxBencodeDepth, never deep recursion.
class Decoder {
public:
    Decoder(const std::uint8_t* buffer, std::size_t end, std::size_t position, DecodeReport* report)
        : buffer_(buffer), end_(end), pos_(position), report_(report) {}

    std::unique_ptr<CAtom> run();

private:
    struct Frame {
        std::unique_ptr<CAtom> container;
        CAtomList* list = nullptr;   // exactly one of list and dict is set
        CAtomDicti* dict = nullptr;
        std::string key;
        bool haveKey = false;
        std::size_t valueBegin = 0;  // where the current dictionary value starts
    };

    std::unique_ptr<CAtom> parseInteger();
    std::optional<std::string_view> parseString();
    // Hands a finished value to the enclosing container; true when it was the outermost one.
    bool attach(std::unique_ptr<CAtom>& value);

    const std::uint8_t* buffer_;
    std::size_t end_;
    std::size_t pos_;
    DecodeReport* report_;
    std::vector<Frame> frames_;
    bool complete_ = true;
};

std::unique_ptr<CAtom> Decoder::parseInteger() {
    // The value ends at the first 'e'; before it a decimal in the manner of a formatted scan:
    // optional white space, one sign, at least one digit, and then anything up to the 'e'.
    const auto* close = static_cast<const std::uint8_t*>(std::memchr(buffer_ + pos_, 'e', end_ - pos_));
    if (!close) return nullptr;
    const std::uint8_t* p = buffer_ + pos_ + 1;
    while (p < close && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    bool negative = false;
    if (p < close && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p == close || !isDigit(*p)) return nullptr;
    // Accumulate as a negative number so that INT64_MIN is representable.
    std::int64_t value = 0;
    for (; p < close && isDigit(*p); ++p) {
        const int digit = *p - '0';
        if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) return nullptr;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == std::numeric_limits<std::int64_t>::min()) return nullptr;
        value = -value;
    }
    pos_ = static_cast<std::size_t>(close - buffer_) + 1;
    return std::make_unique<CAtomLong>(value);
}

std::optional<std::string_view> Decoder::parseString() {
    // Digits (leading zeros allowed) up to a ':', then that many bytes, all inside the buffer.
    std::size_t p = pos_;
    std::uint64_t count = 0;
    for (; p < end_ && isDigit(buffer_[p]); ++p) {
        count = count * 10 + (buffer_[p] - '0');
        if (count > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
    }
    if (p >= end_ || buffer_[p] != ':') return std::nullopt;
    ++p;
    if (count > end_ - p) return std::nullopt;
    pos_ = p + count;
    return std::string_view(reinterpret_cast<const char*>(buffer_ + p), count);
}

bool Decoder::attach(std::unique_ptr<CAtom>& value) {
    if (frames_.empty()) return true;
    Frame& parent = frames_.back();
    if (parent.list) {
        parent.list->append(std::move(value));
        return false;
    }
    if (report_ && frames_.size() == 1 && !report_->watchKey.empty() && parent.key == report_->watchKey) {
        report_->watchedFound = true;
        report_->watchedBegin = parent.valueBegin;
        report_->watchedEnd = pos_;
    }
    parent.dict->store(parent.key, std::move(value));
    parent.haveKey = false;
    return false;
}

std::unique_ptr<CAtom> Decoder::run() {
    for (;;) {
        std::unique_ptr<CAtom> value;
        if (!frames_.empty()) {
            Frame& top = frames_.back();
            const bool atEnd = pos_ >= end_;
            // After a key a value must follow; an 'e' there is no value.
            if (atEnd || (buffer_[pos_] == 'e' && !(top.dict && top.haveKey))) {
                // An unterminated container keeps what it read so far (a dangling key is
                // dropped); the caller is told.
                if (atEnd)
                    complete_ = false;
                else
                    ++pos_;
                value = std::move(top.container);
                frames_.pop_back();
            } else if (top.dict && !top.haveKey) {
                if (!isDigit(buffer_[pos_])) return nullptr;  // keys are byte strings
                auto key = parseString();
                if (!key) return nullptr;
                top.key.assign(*key);
                showZerosAsSpaces(top.key);
                top.haveKey = true;
                top.valueBegin = pos_;
                continue;
            }
        }
        if (!value) {
            if (pos_ >= end_) return nullptr;
            const std::uint8_t lead = buffer_[pos_];
            if (lead == 'i') {
                value = parseInteger();
                if (!value) return nullptr;
            } else if (isDigit(lead)) {
                const auto bytes = parseString();
                if (!bytes) return nullptr;
                constexpr std::size_t kShareFrom = 1024;  // shorter strings are cheaper to copy
                if (report_ && report_->bufferOwner && bytes->size() >= kShareFrom)
                    value = std::make_unique<CAtomString>(*bytes, report_->bufferOwner);
                else
                    value = std::make_unique<CAtomString>(std::string(*bytes));
            } else if (lead == 'l' || lead == 'd') {
                if (frames_.size() >= static_cast<std::size_t>(kMaxBencodeDepth)) return nullptr;
                ++pos_;
                Frame frame;
                if (lead == 'l') {
                    auto list = std::make_unique<CAtomList>();
                    frame.list = list.get();
                    frame.container = std::move(list);
                } else {
                    auto dict = std::make_unique<CAtomDicti>();
                    frame.dict = dict.get();
                    frame.container = std::move(dict);
                }
                frames_.push_back(std::move(frame));
                continue;
            } else {
                return nullptr;
            }
        }
        if (attach(value)) {
            if (report_) {
                report_->end = pos_;
                report_->complete = complete_;
            }
            return value;
        }
    }
}

}  // namespace

std::int64_t CAtomInt::encodedSize() const { return 2 + decimalLength(value_); }
std::int64_t CAtomInt::textLength() const { return decimalLength(value_); }
std::string CAtomInt::asText() const { return decimal(value_); }

std::int64_t CAtomLong::encodedSize() const { return 2 + decimalLength(value_); }
std::int64_t CAtomLong::textLength() const { return decimalLength(value_); }
std::string CAtomLong::asText() const { return decimal(value_); }

std::int64_t CAtomString::encodedSize() const {
    const auto count = static_cast<std::int64_t>(bytes().size());
    return decimalLength(count) + 1 + count;
}

std::string CAtomString::asText() const {
    std::string text(bytes());
    showZerosAsSpaces(text);
    return text;
}

void CAtomString::assignBytes(const void* bytes, std::int32_t count) {
    owner_.reset();
    shared_ = {};
    if (count > 0)
        owned_.assign(static_cast<const char*>(bytes), static_cast<std::size_t>(count));
    else
        owned_.clear();
}

std::optional<std::string> CAtomString::bytesCopy() const {
    if (bytes().empty()) return std::nullopt;
    return std::string(bytes());
}

CAtomList::CAtomList(const CAtomList& other) : CAtom() {
    items_.reserve(other.items_.size());
    for (const auto& item : other.items_) items_.push_back(item->clone());
}

std::int64_t CAtomList::encodedSize() const {
    std::int64_t size = 2;
    for (const auto& item : items_) size += item->encodedSize();
    return size;
}

std::vector<CAtom*> CAtomList::itemsCopy() const {
    std::vector<CAtom*> copy;
    copy.reserve(items_.size());
    for (const auto& item : items_) copy.push_back(item.get());
    return copy;
}

void CAtomList::shuffleItems(std::mt19937& generator) {
    for (std::size_t i = 1; i < items_.size(); ++i) {
        const std::size_t j = generator() % (i + 1);
        std::swap(items_[i], items_[j]);
    }
}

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

CAtom* CAtomDicti::lookup(const std::string& key) const {
    const auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : found->second.get();
}

void CAtomDicti::store(const std::string& key, std::unique_ptr<CAtom> value) {
    entries_.insert_or_assign(key, std::move(value));
}

void CAtomDicti::assignFrom(const CAtomDicti& other) {
    if (&other == this) return;
    clearEntries();
    for (const auto& [key, value] : other.entries_) entries_.emplace_hint(entries_.end(), key, value->clone());
}

std::unique_ptr<CAtom> decodeAtom(const std::uint8_t* buffer, std::size_t end, std::size_t position,
                                  DecodeReport* report) {
    if (!buffer || position >= end) return nullptr;
    return Decoder(buffer, end, position, report).run();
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
    out.reserve(static_cast<std::size_t>(value.encodedSize()));
    encodeInto(value, out);
    return out;
}

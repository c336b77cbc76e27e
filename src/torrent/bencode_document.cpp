#include "torrent/bencode_document.h"

#include "torrent/bencode.h"

#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kNoSlot = std::numeric_limits<std::uint32_t>::max();

bool isDigit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

// The decimal between 'i' and `close` (its 'e') in the manner of a formatted scan: optional white
// space, one sign, at least one digit, and then anything up to the 'e'. False when there is no
// digit or the number does not fit 64 bits.
[[gnu::always_inline]] inline bool readInteger(const std::uint8_t* p, const std::uint8_t* close, std::int64_t& value) {
    while (p < close && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    bool negative = false;
    if (p < close && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p == close || !isDigit(*p)) return false;
    // Accumulate as a negative number so that INT64_MIN is representable.
    std::int64_t sum = 0;
    for (; p < close && isDigit(*p); ++p) {
        const int digit = *p - '0';
        if (sum < (std::numeric_limits<std::int64_t>::min() + digit) / 10) return false;
        sum = sum * 10 - digit;
    }
    if (!negative) {
        if (sum == std::numeric_limits<std::int64_t>::min()) return false;
        sum = -sum;
    }
    value = sum;
    return true;
}

// The length digits at `p` (leading zeros allowed) up to a ':'; none past 2^31 - 1. On success
// `p` points just past the ':'.
[[gnu::always_inline]] inline bool readStringLength(const std::uint8_t*& p, const std::uint8_t* end,
                                                    std::uint64_t& count) {
    count = 0;
    for (; p < end && isDigit(*p); ++p) {
        count = count * 10 + (*p - '0');
        if (count > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return false;
    }
    if (p >= end || *p != ':') return false;
    ++p;
    return true;
}

}  // namespace

std::size_t maxBencodeIndexWords(std::size_t inputBytes) {
    constexpr std::size_t kSpareWords = (16u << 20) / sizeof(std::uint32_t);
    return inputBytes / 4 * 3 + kSpareWords;
}

namespace {

// Where indexes live. Converting file after file, each thread reuses one mapping for every index
// that fits in it, so that no file allocates one: an index taken from the heap lands in a new place
// each time among the files' buffers, and the pages it wrote stay behind, so a long run's memory
// would creep up with the number of files. A larger index gets a mapping of its own. When a
// document goes, its mapping becomes the spare of the thread that lets it go, if that has none,
// and is unmapped otherwise. Under AddressSanitizer each index is a heap block of its own size, so
// that a write past its end is caught.
constexpr std::size_t kSpareIndexBytes = 4u << 20;

// GCC says __SANITIZE_ADDRESS__, clang answers __has_feature.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kIndexOnHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kIndexOnHeap = true;
#else
constexpr bool kIndexOnHeap = false;
#endif
#else
constexpr bool kIndexOnHeap = false;
#endif

// The thread's spare mapping: a plain pointer, so that it can still be read while the thread ends.
// Its release object unmaps it then and leaves kNoMoreSpare, after which indexes freed on that
// thread are unmapped at once.
void* const kNoMoreSpare = reinterpret_cast<void*>(1);
thread_local void* spareIndex = nullptr;
struct SpareIndexRelease {
    ~SpareIndexRelease() {
        if (spareIndex && spareIndex != kNoMoreSpare) ::munmap(spareIndex, kSpareIndexBytes);
        spareIndex = kNoMoreSpare;
    }
};
thread_local SpareIndexRelease spareIndexRelease;

std::size_t indexBytes(std::size_t words) {
    const std::size_t bytes = words * sizeof(std::uint32_t);
    return kIndexOnHeap || bytes > kSpareIndexBytes ? bytes : kSpareIndexBytes;
}

void* takeIndex(std::size_t bytes) {
    if (kIndexOnHeap) return std::malloc(bytes);
    if (bytes == kSpareIndexBytes && spareIndex && spareIndex != kNoMoreSpare)
        return std::exchange(spareIndex, nullptr);
    void* const mapping = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return mapping == MAP_FAILED ? nullptr : mapping;
}

}  // namespace

void BencodeDocument::FreeWords::operator()(std::uint32_t* words) const {
    if (kIndexOnHeap)
        std::free(words);
    else if (bytes == kSpareIndexBytes && !spareIndex) {
        (void)&spareIndexRelease;  // constructed now, so that it releases the spare when the thread ends
        spareIndex = words;
    } else
        ::munmap(words, bytes);
}

BencodeDocument::BencodeDocument(const std::uint8_t* buffer, std::size_t end, std::size_t position,
                                 std::string_view watchKey)
    : buffer_(buffer), inputEnd_(end) {
    if (!buffer || position >= end || end >= std::numeric_limits<std::uint32_t>::max()) return;
    decode(position, watchKey);
}

BencodeValue BencodeDocument::root() const {
    if (status_ != DecodeStatus::ok) return {};
    return {buffer_, words_.get(), static_cast<std::uint32_t>(inputEnd_), 0};
}

// One pass over the bytes with an explicit stack of open containers, so hostile nesting costs
// memory bounded by kMaxBencodeDepth, never deep recursion. This is the hot path of reading a
// torrent: no allocation but the index, reserved once (pages never written cost no memory).
void BencodeDocument::decode(std::size_t position, std::string_view watchKey) {
    struct Frame {
        std::uint32_t slot;  // the word holding where the container's contents end, or kNoSlot
        bool dictionary;
        bool haveKey;  // a dictionary read a key and waits for its value
        bool watched;  // ... and that key is the watched one
        std::size_t valueBegin;
    };
    Frame frames[kMaxBencodeDepth];
    int depth = 0;

    const std::size_t input = inputEnd_ - position;
    const std::size_t capacity = std::min(input + kMaxBencodeDepth + 1, maxBencodeIndexWords(input));
    const std::size_t bytes = indexBytes(capacity);
    words_ = {static_cast<std::uint32_t*>(takeIndex(bytes)), FreeWords{bytes}};
    if (!words_) {
        status_ = DecodeStatus::outOfMemory;
        return;
    }
    std::uint32_t* const words = words_.get();
    std::uint32_t count = 0;
    const std::uint8_t* const buffer = buffer_;
    const std::size_t end = inputEnd_;
    std::size_t pos = position;

    const auto fail = [this](DecodeStatus status) {
        words_.reset();
        watchedFound_ = false;
        status_ = status;
    };

    for (;;) {
        bool closed = false;  // a container ended here instead of a value starting
        if (depth > 0) {
            Frame& top = frames[depth - 1];
            const bool atEnd = pos >= end;
            // After a key a value must follow; an 'e' there is no value.
            if (atEnd || (buffer[pos] == 'e' && !top.haveKey)) {
                if (atEnd) {
                    // An unterminated container keeps what it read so far; a dangling key is
                    // dropped. The caller is told.
                    complete_ = false;
                    if (top.haveKey) --count;
                } else {
                    ++pos;
                }
                if (top.slot != kNoSlot) words[top.slot] = count;
                --depth;
                closed = true;
            } else if (top.dictionary && !top.haveKey) {
                // Keys are byte strings.
                const std::uint8_t* p = buffer + pos;
                std::uint64_t length = 0;
                if (!isDigit(*p) || !readStringLength(p, buffer + end, length) ||
                    length > static_cast<std::uint64_t>(buffer + end - p))
                    return fail(DecodeStatus::notBencoded);
                if (count == capacity) return fail(DecodeStatus::tooManyValues);
                words[count++] = static_cast<std::uint32_t>(pos);
                top.watched = depth == 1 && !watchKey.empty() && length == watchKey.size() &&
                              BencodeValue(buffer, words, static_cast<std::uint32_t>(end), count - 1).isKey(watchKey);
                pos = static_cast<std::size_t>(p - buffer) + length;
                top.haveKey = true;
                top.valueBegin = pos;
                continue;
            }
        }
        if (!closed) {
            if (pos >= end) return fail(DecodeStatus::notBencoded);
            if (count == capacity) return fail(DecodeStatus::tooManyValues);
            const std::uint8_t lead = buffer[pos];
            if (isDigit(lead)) {
                const std::uint8_t* p = buffer + pos;
                std::uint64_t length = 0;
                if (!readStringLength(p, buffer + end, length) || length > static_cast<std::uint64_t>(buffer + end - p))
                    return fail(DecodeStatus::notBencoded);
                words[count++] = static_cast<std::uint32_t>(pos);
                pos = static_cast<std::size_t>(p - buffer) + length;
            } else if (lead == 'i') {
                const auto* close = static_cast<const std::uint8_t*>(std::memchr(buffer + pos, 'e', end - pos));
                std::int64_t ignored = 0;
                if (!close || !readInteger(buffer + pos + 1, close, ignored)) return fail(DecodeStatus::notBencoded);
                words[count++] = static_cast<std::uint32_t>(pos);
                pos = static_cast<std::size_t>(close - buffer) + 1;
            } else if (lead == 'l' || lead == 'd') {
                if (depth >= kMaxBencodeDepth) return fail(DecodeStatus::notBencoded);
                words[count++] = static_cast<std::uint32_t>(pos);
                Frame& frame = frames[depth++];
                frame = {kNoSlot, lead == 'd', false, false, 0};
                ++pos;
                if (pos < end && buffer[pos] != 'e') {
                    if (count == capacity) return fail(DecodeStatus::tooManyValues);
                    frame.slot = count++;
                }
                continue;
            } else {
                return fail(DecodeStatus::notBencoded);
            }
        }
        // A value is complete: it was the outermost one, or it belongs to the container on top.
        if (depth == 0) break;
        Frame& parent = frames[depth - 1];
        if (parent.dictionary) {
            // The first occurrence of a repeated key is the one that counts (see lookup).
            if (parent.watched && !watchedFound_) {
                watchedFound_ = true;
                watchedBegin_ = parent.valueBegin;
                watchedEnd_ = pos;
            }
            parent.haveKey = false;
        }
    }
    count_ = count;
    end_ = pos;
    status_ = DecodeStatus::ok;
}

std::int64_t BencodeValue::integer() const {
    if (!isInteger()) return 0;
    const std::uint8_t* begin = bytes_ + offset();
    const auto* close = static_cast<const std::uint8_t*>(std::memchr(begin, 'e', inputEnd_ - offset()));
    std::int64_t value = 0;
    readInteger(begin + 1, close, value);  // checked when decoded
    return value;
}

std::string_view BencodeValue::bytes() const {
    if (!isString()) return {};
    const std::uint8_t* p = bytes_ + offset();
    std::uint64_t length = 0;
    readStringLength(p, bytes_ + inputEnd_, length);  // checked when decoded
    return {reinterpret_cast<const char*>(p), static_cast<std::size_t>(length)};
}

std::string BencodeValue::text() const {
    if (!words_) return {};
    switch (kind()) {
    case BencodeKind::integer: {
        char digits[24];
        return {digits, std::to_chars(digits, digits + sizeof digits, integer()).ptr};
    }
    case BencodeKind::string: {
        std::string text(bytes());
        for (char& c : text)
            if (c == '\0') c = ' ';
        return text;
    }
    case BencodeKind::list:
    case BencodeKind::dictionary:
        break;
    }
    return {};
}

bool BencodeValue::isKey(std::string_view key) const {
    if (!isString()) return false;
    const std::string_view own = bytes();
    if (own.size() != key.size()) return false;
    for (std::size_t i = 0; i < own.size(); ++i)
        if ((own[i] == '\0' ? ' ' : own[i]) != key[i]) return false;
    return true;
}

namespace {

// Keys in the order CAtomDicti keeps them: bytes compared unsigned, zero bytes read as spaces.
int compareKeys(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(a[i] == '\0' ? ' ' : a[i]);
        const auto y = static_cast<unsigned char>(b[i] == '\0' ? ' ' : b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace

void BencodeValue::forEachDistinctEntry(
    const std::function<void(const BencodeValue&, const BencodeValue&)>& visit) const {
    // Keys written in strictly rising order, as they should be, are distinct as they stand.
    bool rising = true;
    std::string_view previous;
    bool first = true;
    forEachEntry([&](const BencodeValue& key, const BencodeValue&) {
        rising = rising && (first || compareKeys(previous, key.bytes()) < 0);
        previous = key.bytes();
        first = false;
    });
    if (rising) return forEachEntry(visit);
    // Else: the keys' words in key order, the written order kept among equal keys; the first of
    // each run holds the value that counts. Four bytes a key, like the index itself.
    std::vector<std::uint32_t> keys;
    forEachEntry([&keys](const BencodeValue& key, const BencodeValue&) { keys.push_back(key.word_); });
    const auto keyBytes = [this](std::uint32_t word) { return at_(word).bytes(); };
    std::stable_sort(keys.begin(), keys.end(), [&keyBytes](std::uint32_t a, std::uint32_t b) {
        return compareKeys(keyBytes(a), keyBytes(b)) < 0;
    });
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0 && compareKeys(keyBytes(keys[i - 1]), keyBytes(keys[i])) == 0) continue;
        visit(at_(keys[i]), at_(keys[i] + 1));
    }
}

BencodeValue BencodeValue::lookup(std::string_view key) const {
    if (!isDictionary()) return {};
    for (std::uint32_t at = firstChild(), end = childrenEnd(); at < end; at = nextSibling(at + 1))
        if (at_(at).isKey(key)) return at_(at + 1);
    return {};
}

std::unique_ptr<CAtom> BencodeValue::toAtom(const std::shared_ptr<const void>& owner) const {
    if (!words_) return nullptr;
    switch (kind()) {
    case BencodeKind::integer:
        return std::make_unique<CAtomLong>(integer());
    case BencodeKind::string: {
        constexpr std::size_t kShareFrom = 1024;  // shorter strings are cheaper to copy
        const std::string_view own = bytes();
        if (owner && own.size() >= kShareFrom) return std::make_unique<CAtomString>(own, owner);
        return std::make_unique<CAtomString>(std::string(own));
    }
    case BencodeKind::list: {
        auto list = std::make_unique<CAtomList>();
        forEachItem([&](const BencodeValue& item) { list->append(item.toAtom(owner)); });
        return list;
    }
    case BencodeKind::dictionary:
        break;
    }
    auto dict = std::make_unique<CAtomDicti>();
    forEachEntry(
        [&](const BencodeValue& key, const BencodeValue& value) { dict->store(key.text(), value.toAtom(owner)); });
    return dict;
}

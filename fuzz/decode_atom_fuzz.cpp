// Bencode decoder on arbitrary bytes: a value, when there is one, must agree with its canonical
// encoding, and every position the decoder reports must lie inside the input.

#include "first_entry.h"
#include "fuzz_check.h"
#include "torrent/bencode.h"
#include "torrent/bencode_document.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace {

// Calls `visit` on every list item and dictionary value below `value` (not on `value` itself).
template <typename Visit>
void forEachChild(const CAtom& value, Visit&& visit) {
    if (value.isListAtom()) {
        for (const auto& item : static_cast<const CAtomList&>(value).itemsRef()) visit(*item);
    } else if (value.isDictiAtom()) {
        for (const auto& [key, item] : static_cast<const CAtomDicti&>(value).entriesRef()) visit(*item);
    }
}

// A key with a zero byte would not read back as itself: the decoder shows zero bytes in keys as spaces.
bool hasKeyWithZeroByte(const CAtom& value) {
    if (value.isDictiAtom()) {
        for (const auto& [key, item] : static_cast<const CAtomDicti&>(value).entriesRef())
            if (key.find('\0') != std::string::npos) return true;
    }
    bool found = false;
    forEachChild(value, [&found](const CAtom& child) { found = found || hasKeyWithZeroByte(child); });
    return found;
}

void checkTextLengths(const CAtom& value) {
    FUZZ_CHECK(static_cast<std::int64_t>(value.asText().size()) == value.textLength());
    forEachChild(value, [](const CAtom& child) { checkTextLengths(child); });
}

// A canonical encoding decodes whole, complete, and encodes back to the same bytes.
void checkCanonicalRoundTrip(const std::string& canonical) {
    DecodeReport report;
    const auto again = decodeAtom(canonical, &report);
    FUZZ_CHECK(again != nullptr);
    FUZZ_CHECK(report.complete && report.end == canonical.size());
    FUZZ_CHECK(encodeAtom(*again) == canonical);
}

// The reported span of "info" holds exactly the value of its first occurrence.
void checkWatchedSpan(std::string_view bytes, const CAtom& value, const DecodeReport& report) {
    const BencodeDocument document(bytes);
    const BencodeValue first = value.isDictiAtom() ? firstEntry(document.root(), "info") : BencodeValue();
    FUZZ_CHECK(report.watchedFound == bool(first));
    if (!first) return;
    const auto info = first.toAtom();
    FUZZ_CHECK(report.watchedBegin < report.watchedEnd && report.watchedEnd <= report.end);
    const std::string_view span = bytes.substr(report.watchedBegin, report.watchedEnd - report.watchedBegin);
    DecodeReport spanReport;
    const auto alone = decodeAtom(span, &spanReport);
    FUZZ_CHECK(alone != nullptr && spanReport.end == span.size());
    FUZZ_CHECK(encodeAtom(*alone) == encodeAtom(*info));
}

// The decoder's index as CTorrent reads it: every key the CAtom dictionary holds is found by
// lookup, at its first occurrence (the CAtom dictionary keeps the last, which is the same value
// unless the key is repeated), and the index stays within its bound.
void checkIndex(std::string_view bytes, const CAtom* value) {
    const BencodeDocument document(bytes, "info");
    FUZZ_CHECK((document.status() == DecodeStatus::ok) == (value != nullptr));
    if (!value) return;
    FUZZ_CHECK(document.indexWords() <= bytes.size() + kMaxBencodeDepth);
    if (!value->isDictiAtom()) return;
    const BencodeValue root = document.root();
    FUZZ_CHECK(root.isDictionary());
    for (const auto& entry : static_cast<const CAtomDicti&>(*value).entriesRef()) {
        // Named apart: clang before 16 lets no lambda capture a structured binding.
        const auto& key = entry.first;
        const auto& item = entry.second;
        const BencodeValue found = root.lookup(key);
        const BencodeValue first = firstEntry(root, key);
        FUZZ_CHECK(found && first && encodeAtom(*found.toAtom()) == encodeAtom(*first.toAtom()));
        FUZZ_CHECK(found.text() == first.text());
        int occurrences = 0;
        root.forEachEntry(
            [&](const BencodeValue& entryKey, const BencodeValue&) { occurrences += entryKey.isKey(key); });
        if (occurrences == 1)
            FUZZ_CHECK(encodeAtom(*found.toAtom()) == encodeAtom(*item) && found.text() == item->asText());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Decoded from a buffer the value may share: long strings must keep it alive once we let go.
    DecodeReport report;
    report.watchKey = "info";
    std::unique_ptr<CAtom> value;
    {
        auto shared = std::make_shared<char[]>(size);
        std::copy(bytes.begin(), bytes.end(), shared.get());
        report.bufferOwner = shared;
        value = decodeAtom(std::string_view(shared.get(), size), &report);
        report.bufferOwner.reset();
    }
    // Neither sharing the buffer nor asking where a key's value lies changes what is decoded.
    const auto plain = decodeAtom(bytes);
    FUZZ_CHECK((value == nullptr) == (plain == nullptr));
    checkIndex(bytes, value.get());
    if (!value) return 0;

    const std::string canonical = encodeAtom(*value);
    FUZZ_CHECK(static_cast<std::int64_t>(canonical.size()) == value->encodedSize());
    FUZZ_CHECK(encodeAtom(*plain) == canonical);
    FUZZ_CHECK(encodeAtom(*value->clone()) == canonical);
    FUZZ_CHECK(report.end > 0 && report.end <= size);
    checkTextLengths(*value);
    if (!hasKeyWithZeroByte(*value)) checkCanonicalRoundTrip(canonical);
    checkWatchedSpan(bytes, *value, report);

    // Decoding on from where the value ended consumes at least a byte and stays inside the input.
    if (report.end < size) {
        DecodeReport next;
        if (decodeAtom(data, size, report.end, &next)) FUZZ_CHECK(next.end > report.end && next.end <= size);
    }
    return 0;
}

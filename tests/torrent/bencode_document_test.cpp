#include "torrent/bencode_document.h"
#include "torrent/bencode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// The values below a container, each as the canonical encoding of its CAtom form.
std::vector<std::string> items(const BencodeValue& list) {
    std::vector<std::string> seen;
    list.forEachItem([&seen](const BencodeValue& item) { seen.push_back(encodeAtom(*item.toAtom())); });
    return seen;
}

std::vector<std::string> entries(const BencodeValue& dict) {
    std::vector<std::string> seen;
    dict.forEachEntry([&seen](const BencodeValue& key, const BencodeValue& value) {
        seen.push_back(key.text() + "=" + encodeAtom(*value.toAtom()));
    });
    return seen;
}

TEST(BencodeDocument, ReadsEachKindAgainFromTheBytes) {
    const std::string input = "li-42e4:sp\0mleded1:ai1ee3:abceJUNK"s;
    const BencodeDocument document(input);
    const BencodeValue root = document.root();
    ASSERT_TRUE(root.isList());
    EXPECT_EQ(items(root), (std::vector<std::string>{"i-42e", "4:sp\0m"s, "le", "de", "d1:ai1ee", "3:abc"}));
    std::vector<BencodeValue> values;
    root.forEachItem([&values](const BencodeValue& item) { values.push_back(item); });
    ASSERT_EQ(values.size(), 6u);
    EXPECT_TRUE(values[0].isInteger());
    EXPECT_EQ(values[0].integer(), -42);
    EXPECT_EQ(values[0].text(), "-42");
    EXPECT_TRUE(values[1].isString());
    EXPECT_EQ(values[1].bytes(), "sp\0m"s);
    EXPECT_EQ(values[1].text(), "sp m");
    EXPECT_TRUE(values[2].isList());
    EXPECT_TRUE(values[3].isDictionary());
    EXPECT_EQ(values[4].text(), "");
    EXPECT_EQ(document.end(), input.size() - 4);
    EXPECT_TRUE(document.complete());
}

// Every accessor asked for what a value does not hold: none at all, or a value of another kind.
// Each answers with nothing rather than reading past what is there.
TEST(BencodeValue, AskedForWhatItDoesNotHoldItAnswersNothing) {
    const std::string input = "li5e3:abcl1:xed1:ai1eee"s;
    const BencodeDocument document(input);
    std::vector<BencodeValue> values;
    document.root().forEachItem([&values](const BencodeValue& item) { values.push_back(item); });
    ASSERT_EQ(values.size(), 4u);
    const struct {
        const char* what;
        BencodeValue value;
    } cases[] = {
        {"none", BencodeValue()}, {"integer", values[0]},    {"string", values[1]},
        {"list", values[2]},      {"dictionary", values[3]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BencodeValue& value = c.value;
        const bool none = !value;
        EXPECT_EQ(value.isInteger() + value.isString() + value.isList() + value.isDictionary(), none ? 0 : 1);
        if (!value.isInteger()) {
            EXPECT_EQ(value.integer(), 0);
        }
        if (!value.isString()) {
            EXPECT_EQ(value.bytes(), "");
            EXPECT_FALSE(value.isKey(""));
            EXPECT_FALSE(value.isKey("a"));
        }
        if (!value.isInteger() && !value.isString()) {
            EXPECT_EQ(value.text(), "");
        }
        int visits = 0;
        const auto count = [&visits](const auto&...) { ++visits; };
        if (!value.isList()) value.forEachItem(count);
        if (!value.isDictionary()) {
            value.forEachEntry(count);
            value.forEachDistinctEntry(count);
            EXPECT_FALSE(value.lookup("a"));
        }
        EXPECT_EQ(visits, 0);
        EXPECT_EQ(value.toAtom() == nullptr, none);
    }
    // What each kind does hold is still there.
    EXPECT_EQ(values[0].integer(), 5);
    EXPECT_EQ(values[1].bytes(), "abc");
    EXPECT_EQ(items(values[2]), (std::vector<std::string>{"1:x"}));
    EXPECT_EQ(values[3].lookup("a").integer(), 1);
}

TEST(BencodeDocument, LookupSkipsWholeValuesAndTakesTheFirstOccurrence) {
    // A key inside a nested value is not a key of the outer dictionary.
    const std::string input = "d1:xd1:ki1ee1:kl1:kd1:ki2eee1:ki3e1:ki4e3:a\0bi5ee"s;
    const BencodeDocument document(input);
    const BencodeValue root = document.root();
    ASSERT_TRUE(root.isDictionary());
    EXPECT_TRUE(root.lookup("k").isList());      // l1:kd1:ki2eee, not the later i3e or i4e
    EXPECT_EQ(root.lookup("a b").integer(), 5);  // keys compare with zero bytes shown as spaces
    EXPECT_FALSE(root.lookup("a\0b"s));
    EXPECT_FALSE(root.lookup("missing"));
    EXPECT_FALSE(root.lookup("x").lookup("missing"));
    EXPECT_EQ(root.lookup("x").lookup("k").integer(), 1);
    EXPECT_FALSE(root.lookup("k").lookup("k"));  // an integer has no keys
    EXPECT_EQ(entries(root), (std::vector<std::string>{"x=d1:ki1ee", "k=l1:kd1:ki2eee", "k=i3e", "k=i4e", "a b=i5e"}));
}

// Before an integer's sign and digits, white space is skipped the way a formatted scan ("%lld" in
// the C locale) skips it: any run of the six bytes space, tab, line feed, vertical tab, form feed
// and carriage return, and no other byte.
TEST(BencodeDocument, IntegersSkipTheSixWhiteSpaceBytesBeforeTheirNumber) {
    const std::string whiteSpace = " \t\n\v\f\r";
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        if ((c >= '0' && c <= '9') || c == '+' || c == '-') continue;  // part of the number
        const bool white = whiteSpace.find(c) != std::string::npos;
        long long scanned = 0;
        EXPECT_EQ(std::sscanf((std::string(1, c) + "-7").c_str(), "%lld", &scanned) == 1, white) << byte;

        const std::string input = "li"s + c + "-7ee";
        const BencodeDocument document(input);
        if (white) {
            ASSERT_TRUE(document.root().isList()) << byte;
            std::vector<std::int64_t> values;
            document.root().forEachItem([&values](const BencodeValue& item) { values.push_back(item.integer()); });
            EXPECT_EQ(values, std::vector<std::int64_t>{-7}) << byte;
            EXPECT_EQ(document.end(), input.size()) << byte;
        } else {
            EXPECT_EQ(document.status(), DecodeStatus::notBencoded) << byte;
        }
    }
    const struct {
        std::string input;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"i \t\n\v\f\r+7e", 7},    // a run of all six
        {"i\r\n42e", 42},          // a line end from another system
        {"i- 7e", std::nullopt},   // none between the sign and the digits
        {"i \r e", std::nullopt},  // white space alone is no number
        {"i7\r e", 7},             // after the digits, anything up to the 'e'
    };
    for (const auto& c : cases) {
        const BencodeDocument document(c.input);
        if (c.value) {
            ASSERT_TRUE(document.root().isInteger()) << c.input;
            EXPECT_EQ(document.root().integer(), *c.value) << c.input;
        } else {
            EXPECT_EQ(document.status(), DecodeStatus::notBencoded) << c.input;
        }
    }
}

struct OpenEndCase {
    const char* input;
    std::vector<std::string> items;  // of the outer list, canonical
};

class OpenEnds : public ::testing::TestWithParam<OpenEndCase> {};

// Containers that run into the end keep what they read; a dictionary drops a key without value.
TEST_P(OpenEnds, KeepWhatWasReadAndSayIncomplete) {
    const BencodeDocument document(GetParam().input);
    ASSERT_TRUE(document.root().isList()) << GetParam().input;
    EXPECT_FALSE(document.complete());
    EXPECT_EQ(items(document.root()), GetParam().items);
}

INSTANTIATE_TEST_SUITE_P(Inputs, OpenEnds,
                         ::testing::Values(OpenEndCase{"l", {}}, OpenEndCase{"ll", {"le"}}, OpenEndCase{"ld", {"de"}},
                                           OpenEndCase{"ld1:a", {"de"}}, OpenEndCase{"ld1:ai1e1:b", {"d1:ai1ee"}},
                                           OpenEndCase{"li1eld1:ale", {"i1e", "ld1:aleee"}}));

TEST(BencodeDocument, NotesTheWatchedValueAtTheTopOnly) {
    // The first occurrence, as lookup finds it.
    const std::string input = "d1:xd4:infoi2ee4:infod1:ai3ee4:infoi1ee";
    const BencodeDocument document(input, "info");
    ASSERT_TRUE(document.watchedFound());
    EXPECT_EQ(input.substr(document.watchedBegin(), document.watchedEnd() - document.watchedBegin()), "d1:ai3ee");
    EXPECT_FALSE(BencodeDocument("d1:xd4:infoi2eee", "info").watchedFound());
    EXPECT_FALSE(BencodeDocument("d4:info", "info").watchedFound());         // a key without value
    EXPECT_FALSE(BencodeDocument("d4:infoi1e1:xi", "info").watchedFound());  // not bencoded
}

TEST(BencodeDocument, TheIndexHoldsAWordPerValueAndOneMorePerFilledContainer) {
    struct Case {
        std::string input;
        std::size_t words;
    };
    const Case cases[] = {
        {"i1e", 1},
        {"le", 1},
        {"l0:e", 3},
        {"l0:0:0:e", 5},
        {"d1:ai1e1:bdee", 6},
        {std::string(512, 'l') + std::string(512, 'e'), 1023},
        {std::string(3, 'l'), 5},  // left open: the innermost has nothing after its letter
    };
    for (const Case& c : cases) {
        const BencodeDocument document(c.input);
        ASSERT_EQ(document.status(), DecodeStatus::ok) << c.input;
        EXPECT_EQ(document.indexWords(), c.words) << c.input;
    }
}

TEST(BencodeDocument, RefusesMoreValuesThanItsIndexMayHold) {
    // Nested lists are the densest input: close to a word of index per byte. Past 16 MiB they
    // outgrow three bytes of index per byte of input plus 16 MiB.
    const std::string chain = std::string(500, 'l') + std::string(500, 'e');
    std::string dense = "l";
    while (dense.size() < (24u << 20)) dense += chain;
    dense += 'e';
    ASSERT_GT(dense.size() / 1000 * 999, maxBencodeIndexWords(dense.size()));
    EXPECT_EQ(BencodeDocument(dense).status(), DecodeStatus::tooManyValues);
    EXPECT_EQ(decodeAtom(dense), nullptr);

    // As many empty strings as fit in the same size decode: half a word per byte.
    std::string sparse = "l";
    while (sparse.size() + 2 < dense.size()) sparse += "0:";
    sparse += 'e';
    const BencodeDocument document(sparse);
    ASSERT_EQ(document.status(), DecodeStatus::ok);
    EXPECT_EQ(document.indexWords(), 2 + (sparse.size() - 2) / 2);
}

TEST(BencodeDocument, TwoMillionFilesUnderTheSizeLimitFitTheIndex) {
    // As many entries as fit in 64 MiB with 8-letter names: about 8 words of index for 31 bytes.
    std::string torrent = "d4:infod5:filesl";
    torrent.reserve(64u << 20);
    char entry[64];
    for (int i = 0; i < 2000000; ++i)
        torrent.append(entry, static_cast<std::size_t>(
                                  std::snprintf(entry, sizeof entry, "d6:lengthi%de4:pathl8:f%07dee", 1 + i % 9, i)));
    torrent += "e4:name5:small12:piece lengthi4194304e6:pieces20:" + std::string(20, 'x') + "ee";
    ASSERT_LE(torrent.size(), 64u << 20);

    const BencodeDocument document(torrent, "info");
    ASSERT_EQ(document.status(), DecodeStatus::ok);
    EXPECT_TRUE(document.complete());
    std::size_t files = 0;
    document.root().lookup("info").lookup("files").forEachItem([&files](const BencodeValue&) { ++files; });
    EXPECT_EQ(files, 2000000u);
    EXPECT_LT(document.indexWords(), maxBencodeIndexWords(torrent.size()) / 2);
}

TEST(BencodeDocument, IndexLimitIsThreeBytesPerInputByteAndSixteenMiB) {
    EXPECT_EQ(maxBencodeIndexWords(0) * 4, 16u << 20);
    EXPECT_EQ(maxBencodeIndexWords(64u << 20) * 4, (3u * 64 + 16) << 20);
}

}  // namespace

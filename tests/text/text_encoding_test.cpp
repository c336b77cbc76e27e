/*
 * Tests the text helpers that tell UTF-8 from other bytes, convert names between UTF-8 and
 * GB18030, and turn GB18030 bytes into displayable UTF-8. Table tests pin code boundaries and
 * malformed forms: the strict converters answer nothing on bad input, while the display decoders
 * put the mark bad in place of each byte that starts no character. Gb18030Decoder is checked
 * against displayTextFromGb18030 on hand-made and random splits of one byte stream, so both must
 * give the same text however the bytes arrive. A last table checks that private-use characters of
 * an older GB18030 edition map to the standard characters and their two-byte codes.
 */
#include "text/text_encoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

struct Utf8Case {
    const char* what;
    std::string bytes;
    bool valid;
};

TEST(Utf8Validity, AcceptsEveryWellFormedSequenceAndNothingElse) {
    // The overlong NUL case is built with an explicit length because a C string would end at its
    // zero byte; the GBK case must read as not UTF-8 so that legacy names are kept as they are.
    const Utf8Case cases[] = {
        {"empty", "", true},
        {"ascii", "plain name.torrent", true},
        {"U+0080, first two-byte", "\xC2\x80", true},
        {"U+07FF, last two-byte", "\xDF\xBF", true},
        {"U+0800, first three-byte", "\xE0\xA0\x80", true},
        {"U+D7FF, below the surrogates", "\xED\x9F\xBF", true},
        {"U+E000, above the surrogates", "\xEE\x80\x80", true},
        {"U+FFFF", "\xEF\xBF\xBF", true},
        {"U+10000, first four-byte", "\xF0\x90\x80\x80", true},
        {"U+10FFFF, the last code point", "\xF4\x8F\xBF\xBF", true},
        {"Chinese", "中文名", true},
        {"overlong two-byte NUL", std::string("\xC0\x80", 2), false},
        {"overlong two-byte C1", "\xC1\xBF", false},
        {"overlong three-byte", "\xE0\x9F\xBF", false},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF", false},
        {"high surrogate", "\xED\xA0\x80", false},
        {"low surrogate", "\xED\xBF\xBF", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"F5 lead byte", "\xF5\x80\x80\x80", false},
        {"FF byte", "a\xFF", false},
        {"lone continuation byte", "a\x80z", false},
        {"cut short at the end", "中\xE6\x96", false},
        {"continuation missing in the middle", "\xE4\xB8z", false},
        {"GBK bytes", "\xB2\xE2\xCA\xD4", false},
    };
    for (const Utf8Case& c : cases) EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.what;
}

// gb18030 is nullopt when stored is not valid UTF-8, and tableName is then stored unchanged;
// otherwise tableName is the GB18030 bytes.
struct NameCase {
    const char* what;
    std::string stored;
    std::optional<std::string> gb18030;  // gb18030FromUtf8
    std::string tableName;               // tableNameFromStored
};

TEST(NameEncoding, ValidUtf8BecomesGb18030AndAnythingElseIsKept) {
    // An empty name converts to an empty string, not nullopt, so a valid but empty name stays
    // apart from invalid input.
    const NameCase cases[] = {
        {"empty name", "", std::string(), ""},
        {"ascii comes out unchanged", "Ubuntu 24.04", std::string("Ubuntu 24.04"), "Ubuntu 24.04"},
        {"Chinese", "中文名", std::string("\xD6\xD0\xCE\xC4\xC3\xFB"), "\xD6\xD0\xCE\xC4\xC3\xFB"},
        {"emoji takes four bytes", "\xF0\x9F\x98\x80", std::string("\x94\x39\xFC\x36"), "\x94\x39\xFC\x36"},
        {"Korean takes four bytes each", "한국", std::string("\x83\x36\x84\x33\x82\x37\xF4\x30"),
         "\x83\x36\x84\x33\x82\x37\xF4\x30"},
        {"euro sign", "\xE2\x82\xAC", std::string("\xA2\xE3"), "\xA2\xE3"},
        {"legacy GBK name kept", "\xB2\xE2\xCA\xD4", std::nullopt, "\xB2\xE2\xCA\xD4"},
        {"cut-short UTF-8 kept", "abc\xE4\xB8", std::nullopt, "abc\xE4\xB8"},
        {"surrogate kept", "\xED\xA0\x80", std::nullopt, "\xED\xA0\x80"},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(gb18030FromUtf8(c.stored), c.gb18030) << c.what;
        EXPECT_EQ(tableNameFromStored(c.stored), c.tableName) << c.what;
    }
}

TEST(NameEncoding, LongTextRoundTripsThroughGb18030) {
    std::string utf8;
    // Every seventh round appends an ASCII letter and a four-byte character, the others two
    // two-byte characters, giving over 100 KB of text that mixes code lengths throughout.
    for (int i = 0; i < 20000; ++i) utf8 += i % 7 == 0 ? "a😀" : "中文";
    const auto gb = gb18030FromUtf8(utf8);
    ASSERT_TRUE(gb.has_value());
    EXPECT_EQ(utf8FromGb18030(*gb), utf8);
}

TEST(NameEncoding, InvalidGb18030HasNoUtf8Form) {
    // Unlike the display decoder, the strict converter gives nothing for any bad byte, even after
    // a valid prefix.
    EXPECT_EQ(utf8FromGb18030("ok\x81"), std::nullopt);  // cut short
    EXPECT_EQ(utf8FromGb18030("\xFF"), std::nullopt);
    EXPECT_EQ(utf8FromGb18030("\xD6\xD0"), std::string("中"));
    EXPECT_EQ(utf8FromGb18030(""), std::string());
}

TEST(DisplayText, DecodesWhatItCanAndMarksEachBadByte) {
    const std::string bad = "\xEF\xBF\xBD";
    EXPECT_EQ(displayTextFromGb18030("\xD6\xD0\xCE\xC4"), "中文");
    // The literal is split so that the hex escape ends at \xFF; written together, the A would be
    // read as part of the escape.
    EXPECT_EQ(displayTextFromGb18030("\xD6\xD0\xFF"
                                     "A"),
              "中" + bad + "A");
    EXPECT_EQ(displayTextFromGb18030("A\xD6"), "A" + bad);  // cut short at the end
    // Each undecodable byte gets its own mark rather than one mark per run.
    EXPECT_EQ(displayTextFromGb18030("\x80\x80"), bad + bad);
    EXPECT_EQ(displayTextFromGb18030("\x94\x39\xFC\x36"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(displayTextFromGb18030(""), "");
}

// The text of `pieces` through one Gb18030Decoder; each piece's output must be whole characters.
std::string decodedInPieces(const std::vector<std::string>& pieces) {
    // One decoder carries the held bytes of an unfinished code from one decode call to the next;
    // finish then gives out what is still held, as a mark.
    Gb18030Decoder decoder;
    std::string text;
    for (const std::string& piece : pieces) {
        std::string out;
        EXPECT_TRUE(decoder.decode(piece, out));
        // Output that is not valid UTF-8 on its own means a character was emitted in halves across
        // calls.
        EXPECT_TRUE(isValidUtf8(out)) << "a character split between outputs";
        text += out;
    }
    std::string out;
    EXPECT_TRUE(decoder.finish(out));
    EXPECT_TRUE(isValidUtf8(out));
    return text + out;
}

TEST(Gb18030Decoder, PiecesGiveTheWholeTextsDisplayText) {
    const std::string bad = "\xEF\xBF\xBD";
    // Cases split four-byte codes after each of their bytes, hold bytes across empty and short
    // pieces, and break codes on the far side of a split, where the held lead byte is marked and
    // the bytes after it are read again from the start; zero bytes must pass through as they are.
    const struct {
        const char* what;
        std::vector<std::string> pieces;
        std::string expected;
    } cases[] = {
        {"nothing", {}, ""},
        {"empty pieces", {"", "", ""}, ""},
        {"two-byte code split", {"\xD6", "\xD0"}, "中"},
        {"four-byte code split after 1", {"\x94", "\x39\xFC\x36"}, "\xF0\x9F\x98\x80"},
        {"four-byte code split after 2", {"\x94\x39", "\xFC\x36"}, "\xF0\x9F\x98\x80"},
        {"four-byte code split after 3", {"\x94\x39\xFC", "\x36"}, "\xF0\x9F\x98\x80"},
        {"four-byte code a byte a piece", {"\x94", "", "\x39", "\xFC", "", "\x36"}, "\xF0\x9F\x98\x80"},
        {"held across a short piece",
         {"A\x94", "\x39",
          "\xFC\x36"
          "B"},
         "A\xF0\x9F\x98\x80"
         "B"},
        {"lead byte cut by the end", {"A", "\xD6"}, "A" + bad},
        {"two of four bytes at the end", {"\x81", "\x30"}, bad + "0"},
        {"three of four bytes at the end", {"\x81\x30", "\x81"}, bad + "0" + bad},
        {"bad third byte after the edge", {"\x81\x30", "\xFF\x30"}, bad + "0" + bad + "0"},
        {"bad second byte after the edge",
         {"\xD6",
          "\x7F"
          "A"},
         bad + "\x7F"
               "A"},
        {"unassigned four-byte code split", {"\x84\x31", "\xA5\x30"}, bad + "1" + bad + "0"},
        {"undecodable bytes on both sides", {"\xFF\x80", "\xFF"}, bad + bad + bad},
        {"zero bytes kept", {std::string("a\0", 2), std::string("\0b", 2)}, std::string("a\0\0b", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string whole;
        for (const std::string& piece : c.pieces) whole += piece;
        EXPECT_EQ(displayTextFromGb18030(whole), c.expected);
        EXPECT_EQ(decodedInPieces(c.pieces), c.expected);
    }
}

TEST(Gb18030Decoder, RandomSplitsOfRandomBytesGiveTheWholeTextsDisplayText) {
    // Bytes that begin, continue and break GB18030 codes, and whole codes of each length.
    const std::vector<std::string> parts = {"A",
                                            "0",
                                            "9",
                                            std::string(1, '\0'),
                                            "\x7F",
                                            "\x80",
                                            "\x81",
                                            "\x84",
                                            "\x90",
                                            "\xA1",
                                            "\xE3",
                                            "\xFE",
                                            "\xFF",
                                            "\x40",
                                            "\x31",
                                            "\xD6\xD0",
                                            "\x81\x30\x81\x30",
                                            "\x94\x39\xFC\x36",
                                            "\x84\x31\xA4\x39",
                                            "\xE3\x32\x9A\x35"};
    // A fixed seed makes every round the same from run to run, and the trace prints the pieces of
    // a failing round.
    std::mt19937 random(20240611);
    for (int round = 0; round < 3000; ++round) {
        std::string whole;
        const int partCount = std::uniform_int_distribution<int>(0, 40)(random);
        for (int n = 0; n < partCount; ++n) whole += parts[random() % parts.size()];
        std::vector<std::string> pieces;
        for (std::size_t at = 0; at < whole.size();) {
            // random() % 6 can give zero, so empty pieces occur; the position moves only when a
            // piece has bytes, and the last piece is cut to what is left.
            const std::size_t size = std::min<std::size_t>(random() % 6, whole.size() - at);
            pieces.push_back(whole.substr(at, size));
            at += size;
        }
        SCOPED_TRACE(testing::PrintToString(pieces));
        // ASSERT stops at the first failing round, so only one trace of pieces is printed.
        ASSERT_EQ(decodedInPieces(pieces), displayTextFromGb18030(whole));
    }
}

TEST(BadBytesMarked, KeepsEveryCharacterAndMarksEachByteThatStartsNone) {
    const struct {
        std::string bytes, marked;
    } cases[] = {
        {"", ""},
        {"plain ASCII\r\n", "plain ASCII\r\n"},
        {"\xD6\xD0\xCE\xC4", "\xD6\xD0\xCE\xC4"},  // 中文
        {"\x94\x39\xFC\x36", "\x94\x39\xFC\x36"},  // four-byte code (an emoji)
        {"caf\xE9", "caf?"},                       // a lead byte cut short at the end
        {"\xD6\xD0\xFF"
         "A",
         "\xD6\xD0?A"},
        {"\x80\xFF", "??"},
        {"\x81"
         "]",
         "\x81]"},  // 乚: "]" is a valid second byte, so only a whole name is checked
        {"\x81 ", "? "},
        {"\x81\x40\xFE\xFE", "\x81\x40\xFE\xFE"},  // the lowest and highest two-byte codes
        {"\x81\x7F", "?\x7F"},                     // 7F is no second byte
        {"\x81\x30\x81\x30", "\x81\x30\x81\x30"},  // U+0080, the first four-byte code
        {"\x84\x31\xA5\x30", "?1?0"},              // four bytes beyond the last assigned code
    };
    // The marked form keeps the GB18030 bytes of every whole character and puts '?' for each byte
    // that starts none, so the output stays GB18030 rather than becoming UTF-8.
    for (const auto& c : cases) EXPECT_EQ(gb18030WithBadBytesMarked(c.bytes, '?'), c.marked) << c.bytes;
}

TEST(StoredName, Utf8AsItIsAnythingElseDecodedFromGb18030) {
    // A valid UTF-8 name passes through; anything else is decoded as GB18030, with the display
    // decoder's mark for each byte it cannot read.
    EXPECT_EQ(utf8FromStoredName("测试 name"), "测试 name");
    EXPECT_EQ(utf8FromStoredName("\xB2\xE2\xCA\xD4"), "测试");
    EXPECT_EQ(utf8FromStoredName("caf\xE9"), "caf\xEF\xBF\xBD");
    EXPECT_EQ(utf8FromStoredName(""), "");
}

TEST(DisplayText, LongRunOfUndecodableBytesGivesOneMarkEach) {
    // A hundred thousand bad bytes must give a hundred thousand three-byte marks, with none merged
    // or lost in the long run.
    const std::string garbage(100000, '\xFF');
    std::string expected;
    for (std::size_t i = 0; i < garbage.size(); ++i) expected += "\xEF\xBF\xBD";
    EXPECT_EQ(displayTextFromGb18030(garbage), expected);
}

}  // namespace

namespace {

// Every code point here is past U+07FF: three or four bytes.
std::string utf8Of(char32_t code) {
    std::string out;
    // Below U+10000 the code takes three bytes, so U+E000 gives EE 80 80; above it four, so
    // U+10000 gives F0 90 80 80, the bytes the validity table uses for those code points.
    if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    }
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
    return out;
}

// The 24 two-byte GB18030 codes that GB18030-2005 maps to private-use code points: code,
// private-use code point, the standard character the code stands for today (GB18030-2022 for the
// eighteen outside CJK Extension B; glibc's converter gives all 24 their two-byte codes).
struct LegacyCode {
    const char* bytes;
    char32_t privateUse;
    char32_t standard;
};

// Entries run in order of their private-use code point, and bytes holds the two-byte GB18030 code
// as a C string.
constexpr LegacyCode kLegacyCodes[] = {
    {"\xA6\xD9", 0xE78D, 0xFE10},  {"\xA6\xDA", 0xE78E, 0xFE12},  {"\xA6\xDB", 0xE78F, 0xFE11},
    {"\xA6\xDC", 0xE790, 0xFE13},  {"\xA6\xDD", 0xE791, 0xFE14},  {"\xA6\xDE", 0xE792, 0xFE15},
    {"\xA6\xDF", 0xE793, 0xFE16},  {"\xA6\xEC", 0xE794, 0xFE17},  {"\xA6\xED", 0xE795, 0xFE18},
    {"\xA6\xF3", 0xE796, 0xFE19},  {"\xFE\x51", 0xE816, 0x20087}, {"\xFE\x52", 0xE817, 0x20089},
    {"\xFE\x53", 0xE818, 0x200CC}, {"\xFE\x59", 0xE81E, 0x9FB4},  {"\xFE\x61", 0xE826, 0x9FB5},
    {"\xFE\x66", 0xE82B, 0x9FB6},  {"\xFE\x67", 0xE82C, 0x9FB7},  {"\xFE\x6C", 0xE831, 0x215D7},
    {"\xFE\x6D", 0xE832, 0x9FB8},  {"\xFE\x76", 0xE83B, 0x2298F}, {"\xFE\x7E", 0xE843, 0x9FB9},
    {"\xFE\x90", 0xE854, 0x9FBA},  {"\xFE\x91", 0xE855, 0x241FE}, {"\xFE\xA0", 0xE864, 0x9FBB},
};

}  // namespace

// Names written with GB18030-2005's private-use forms still convert: to the two-byte codes GBK
// readers know, which read back as the standard characters those codes mean today.
TEST(NameEncoding, EachLegacyPrivateUseCharacterKeepsItsTwoByteCode) {
    for (const LegacyCode& code : kLegacyCodes) {
        // The trace names the private-use code point in hex, so a failing entry can be found in
        // the table.
        SCOPED_TRACE(testing::Message() << std::hex << "U+" << static_cast<std::uint32_t>(code.privateUse));
        const std::string privateUse = utf8Of(code.privateUse);
        const std::string standard = utf8Of(code.standard);
        // Each character is wrapped between a and b to show that the mapping changes only that
        // character and not its neighbours.
        EXPECT_EQ(standardFormOfLegacyPrivateUse("a" + privateUse + "b"), "a" + standard + "b");
        EXPECT_EQ(gb18030FromUtf8("a" + privateUse + "b"), "a" + std::string(code.bytes) + "b");
        // The converter agrees on the standard side, both ways.
        EXPECT_EQ(gb18030FromUtf8(standard), code.bytes);
        EXPECT_EQ(utf8FromGb18030(code.bytes), standard);
        EXPECT_EQ(displayTextFromGb18030(code.bytes), standard);
    }
    // Private-use code points outside the table are left as they are.
    for (const char32_t other : {U'\uE000', U'\uE78C', U'\uE797', U'\uE815', U'\uE819', U'\uE865'})
        EXPECT_EQ(standardFormOfLegacyPrivateUse(utf8Of(other)), utf8Of(other)) << static_cast<std::uint32_t>(other);
}

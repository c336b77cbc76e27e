/*
 * Tests the bencode decoder, the atom types it builds and the bounded reader for bencoded files.
 * roundTrip decodes the first value of its input and re-encodes it canonically, so each table case
 * is checked on two things: what was decoded and how many bytes were consumed, which the decoder
 * reports through DecodeReport. Further tests cover containers cut off by the end of input, the
 * span of a watched key, the nesting limit, zero bytes in keys, random round trips, strings that
 * share the input buffer, copies and shuffles of atoms, and the error codes readBencodedFile gives
 * for oversized, empty, piped, FIFO and device inputs.
 */
#include "torrent/bencode.h"
#include "torrent/bencode_file.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <string>

using namespace std::string_literals;

namespace {

// Renders a decoded value in the canonical encoding, or "none".
std::string roundTrip(std::string_view input, DecodeReport* report = nullptr) {
    // A null result means the decoder refused the input.
    auto value = decodeAtom(input, report);
    // The canonical form sorts dictionary keys and drops leading zeros, so a non-canonical input
    // shows as a difference between the input and this string: "i042e" comes back as "i42e".
    return value ? encodeAtom(*value) : "none";
}

struct DecodeCase {
    const char* input;
    std::string canonical;  // encoding of what was decoded, or "none"
    // This is one past the last byte read. A cut-off container counts what was really there:
    // "d3:foo" decodes to "de" yet reports 6.
    std::size_t end;        // bytes consumed (unused for none)
};

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, DecodesAsWrittenAndReportsTheBytesConsumed) {
    const DecodeCase& c = GetParam();
    DecodeReport report;
    EXPECT_EQ(roundTrip(c.input, &report), c.canonical) << c.input;
    if (c.canonical != "none") {
        EXPECT_EQ(report.end, c.end) << c.input;
    }
}

// Integers are read up to their 'e' and keep their value even with stray bytes inside ("i12xe"
// gives 12 and consumes 5). They must fit in a signed 64-bit integer. Containers that reach the
// end of input are closed as if terminated. A dictionary key left without a value at the end of
// input is dropped, but one followed by 'e' is refused. A repeated key keeps its later value. Keys
// that are not byte strings are refused.
INSTANTIATE_TEST_SUITE_P(
    Values, DecodeTable,
    ::testing::Values(DecodeCase{"i42e", "i42e", 4}, DecodeCase{"i-42e", "i-42e", 5}, DecodeCase{"i0e", "i0e", 3},
                      // Non-canonical integers are read exactly and consume their whole written form.
                      DecodeCase{"i042e", "i42e", 5}, DecodeCase{"li042ei7ee", "li42ei7ee", 10},
                      DecodeCase{"i12xe", "i12e", 5}, DecodeCase{"i+5e", "i5e", 4}, DecodeCase{"i-0e", "i0e", 4},
                      DecodeCase{"i 7e", "i7e", 4}, DecodeCase{"i9223372036854775807e", "i9223372036854775807e", 21},
                      DecodeCase{"i-9223372036854775808e", "i-9223372036854775808e", 22},
                      DecodeCase{"i9223372036854775808e", "none", 0}, DecodeCase{"i184467440737095516154e", "none", 0},
                      DecodeCase{"ie", "none", 0}, DecodeCase{"i-e", "none", 0}, DecodeCase{"i42", "none", 0},
                      // Byte strings.
                      DecodeCase{"4:spam", "4:spam", 6}, DecodeCase{"0:", "0:", 2}, DecodeCase{"04:spam", "4:spam", 7},
                      DecodeCase{"l04:spami1ee", "l4:spami1ee", 12}, DecodeCase{"4spam", "none", 0},
                      DecodeCase{"-1:a", "none", 0}, DecodeCase{"4x:spam", "none", 0}, DecodeCase{"5:spam", "none", 0},
                      DecodeCase{"4294967295:", "none", 0}, DecodeCase{"99999999999:x", "none", 0},
                      DecodeCase{"55", "none", 0},
                      // Containers, including those that run into the end of the input.
                      DecodeCase{"le", "le", 2}, DecodeCase{"de", "de", 2}, DecodeCase{"l", "le", 1},
                      DecodeCase{"d", "de", 1}, DecodeCase{"d3:foo", "de", 6},
                      DecodeCase{"d3:fooi1e3:bari2ee", "d3:bari2e3:fooi1ee", 18},
                      DecodeCase{"d3:fooi1e3:fooi2ee", "d3:fooi2ee", 18}, DecodeCase{"d3:fooe", "none", 0},
                      DecodeCase{"di1ei2ee", "none", 0}, DecodeCase{"dli1ee1:ae", "none", 0},
                      DecodeCase{"l2:..0", "none", 0}, DecodeCase{"d1:xllli", "none", 0}, DecodeCase{"lxe", "none", 0},
                      DecodeCase{"", "none", 0}, DecodeCase{"x", "none", 0}, DecodeCase{"e", "none", 0}));

TEST(Decode, BytesAfterTheFirstValueAreIgnored) {
    DecodeReport report;
    // Only "i1e" is consumed, and the value closed with its own terminator, so the report counts
    // as complete.
    EXPECT_EQ(roundTrip("i1ei2e", &report), "i1e");
    EXPECT_EQ(report.end, 3u);
    EXPECT_TRUE(report.complete);
}

TEST(Decode, TellsWhenAContainerRanIntoTheEnd) {
    // Each of these inputs lacks at least one closing 'e', nested or outermost. They still decode,
    // but complete is false.
    for (const char* input : {"l", "d3:foo", "d1:ali1e", "ld1:ai1ee"}) {
        DecodeReport report;
        ASSERT_NE(decodeAtom(input, &report), nullptr) << input;
        EXPECT_FALSE(report.complete) << input;
    }
    DecodeReport report;
    ASSERT_NE(decodeAtom("ld1:ai1eee", &report), nullptr);
    EXPECT_TRUE(report.complete);
}

TEST(Decode, ReadsFromTheGivenPosition) {
    const std::string bytes = "xxli1ee";
    // The last argument is the offset where decoding starts, here just past "xx".
    auto value = decodeAtom(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 2);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(encodeAtom(*value), "li1ee");
    // Starting at the end of the buffer leaves nothing to read, so the result is null.
    EXPECT_EQ(decodeAtom(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), bytes.size()), nullptr);
}

TEST(Decode, WatchedKeyGivesTheExactSpanOfItsFirstOccurrence) {
    // Unsorted keys, a leading-zero count and a duplicate: the span is what was written, the first one.
    const std::string input = "d4:infod1:bi1e04:namei1ee3:xyz0:4:infod1:ai2eee";
    DecodeReport report;
    report.watchKey = "info";
    ASSERT_NE(decodeAtom(input, &report), nullptr);
    ASSERT_TRUE(report.watchedFound);
    // The span runs from watchedBegin 7, just after "d4:info", to watchedEnd 25, the end of the 18
    // bytes of the first value.
    EXPECT_EQ(input.substr(report.watchedBegin, report.watchedEnd - report.watchedBegin), "d1:bi1e04:namei1ee");

    DecodeReport nested;  // only the outermost dictionary is watched
    nested.watchKey = "info";
    // Here "info" is a key of the dictionary stored under "a", one level down, so it is not
    // matched.
    ASSERT_NE(decodeAtom("d1:ad4:infoi1eee", &nested), nullptr);
    EXPECT_FALSE(nested.watchedFound);
}

TEST(Decode, NestingIsBoundedWithoutDeepRecursion) {
    const auto nested = [](std::size_t depth) { return std::string(depth, 'l') + std::string(depth, 'e'); };
    // Exactly kMaxBencodeDepth levels are accepted, and one more is refused.
    EXPECT_NE(decodeAtom(nested(kMaxBencodeDepth)), nullptr);
    EXPECT_EQ(decodeAtom(nested(kMaxBencodeDepth + 1)), nullptr);
    EXPECT_EQ(decodeAtom(nested(200000)), nullptr);
    // A million levels must be refused without recursing once per level, or the stack would
    // overflow.
    EXPECT_EQ(decodeAtom(std::string(1000000, 'l') + std::string(1000000, 'e')), nullptr);
    std::string dicts;
    for (int i = 0; i < 10000; ++i) dicts += "d1:a";
    // Each "d1:a" opens a dictionary whose key still awaits its value. The depth limit refuses
    // these too, although the end of input would otherwise close them.
    EXPECT_EQ(decodeAtom(dicts), nullptr);
}

TEST(Decode, ZeroBytesInKeysBecomeSpacesButStayInValues) {
    // The s literal keeps the embedded zero bytes, which a plain C string would end at.
    const std::string input = "d3:a\0b3:a\0be"s;
    auto value = decodeAtom(input);
    ASSERT_NE(value, nullptr);
    const auto& dict = static_cast<const CAtomDicti&>(*value);
    // The key was written with a zero byte, but it is stored and looked up with a space in that
    // place.
    const CAtom* stored = dict.lookup("a b");
    ASSERT_NE(stored, nullptr);
    const auto& text = static_cast<const CAtomString&>(*stored);
    EXPECT_EQ(text.bytesCopy().value(), "a\0b"s);
    // The value keeps its zero byte (bytesCopy above), while its text form shows a space.
    EXPECT_EQ(text.asText(), "a b");
    EXPECT_EQ(encodeAtom(dict), "d3:a b3:a\0be"s);
}

TEST(Decode, CanonicalInputRoundTripsExactly) {
    // The fixed seed makes every run build the same 200 values.
    std::mt19937 random(7);
    // Random canonical values: encode, decode, encode again.
    const std::function<std::unique_ptr<CAtom>(int)> make = [&](int depth) -> std::unique_ptr<CAtom> {
        // Below depth 3 only integers and strings are made, so the tree stays finite.
        switch (depth > 3 ? random() % 2 : random() % 4) {
        case 0:
            // The generator gives 32 bits, so the integers span from minus two to the 31 up to two
            // to the 31 minus one, negatives included.
            return std::make_unique<CAtomLong>(static_cast<std::int64_t>(random()) - (1LL << 31));
        case 1: {
            std::string bytes(random() % 40, '\0');
            // Bytes run from 1 to 255, so no string holds a zero byte.
            for (char& c : bytes) c = static_cast<char>(random() % 255 + 1);
            return std::make_unique<CAtomString>(bytes);
        }
        case 2: {
            auto list = std::make_unique<CAtomList>();
            for (auto n = random() % 5; n > 0; --n) list->append(make(depth + 1));
            return list;
        }
        default: {
            auto dict = std::make_unique<CAtomDicti>();
            // Keys are decimal numbers below 100, so repeats happen and store replaces the earlier
            // value. The encoder sorts the keys, so the output stays canonical.
            for (auto n = random() % 5; n > 0; --n) dict->store(std::to_string(random() % 100), make(depth + 1));
            return dict;
        }
        }
    };
    for (int i = 0; i < 200; ++i) {
        const auto value = make(0);
        const std::string encoded = encodeAtom(*value);
        // encodedSize must predict the encoder's output length exactly.
        ASSERT_EQ(static_cast<std::int64_t>(encoded.size()), value->encodedSize());
        DecodeReport report;
        EXPECT_EQ(roundTrip(encoded, &report), encoded);
        EXPECT_EQ(report.end, encoded.size());
    }
}

TEST(Decode, LongStringsShareTheBufferTheyCameFrom) {
    // The 2000-byte string is long enough to be shared with the buffer. The 3-byte "abc" is
    // checked below to be a separate copy.
    auto buffer = std::make_shared<const std::string>("l2000:" + std::string(2000, 'x') + "3:abce");
    DecodeReport report;
    report.bufferOwner = buffer;
    auto list = decodeAtom(*buffer, &report);
    ASSERT_NE(list, nullptr);
    const auto& items = static_cast<const CAtomList&>(*list).itemsRef();
    const auto& shared = static_cast<const CAtomString&>(*items[0]);
    // The content begins right after "l2000:", at offset 6.
    EXPECT_EQ(shared.bytes().data(), buffer->data() + 6);
    EXPECT_NE(static_cast<const CAtomString&>(*items[1]).bytes().data(), buffer->data() + 2011);

    // Copies keep the buffer alive after everything else let go of it.
    const std::weak_ptr<const std::string> watch = buffer;
    // The clone holds its own reference to the buffer. The report's bufferOwner also holds one,
    // which is why it is reset below as well.
    auto copy = list->clone();
    buffer.reset();
    report.bufferOwner.reset();
    list.reset();
    // Only the clone's strings still own the buffer here.
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(encodeAtom(*copy), "l2000:" + std::string(2000, 'x') + "3:abce");
    copy.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(Atoms, SizesAndTextForms) {
    EXPECT_EQ(CAtomLong(-42).asText(), "-42");
    EXPECT_EQ(CAtomLong(-42).encodedSize(), 5);
    EXPECT_EQ(CAtomInt(7).encodedSize(), 3);
    // INT32_MIN is written as an expression because 2147483648 does not fit in an int literal.
    EXPECT_EQ(CAtomInt(-2147483647 - 1).asText(), "-2147483648");
    EXPECT_EQ(CAtomString("spam").encodedSize(), 6);
    EXPECT_EQ(CAtomString(std::string(10, 'x')).encodedSize(), 13);
    EXPECT_EQ(encodeAtom(CAtomInt(5)), "i5e");
    // A default-constructed string has no bytes at all, which is different from holding empty
    // bytes.
    EXPECT_FALSE(CAtomString().bytesCopy().has_value());
    CAtomString s("abc", 3);
    // A length of 0 assigns nothing from "zz", so the string becomes empty.
    s.assignBytes("zz", 0);
    EXPECT_EQ(s.textLength(), 0);
}

TEST(Atoms, CopiesAreDeepAndStoreReplaces) {
    CAtomDicti original;
    auto list = std::make_unique<CAtomList>();
    list->append(std::make_unique<CAtomString>("a"));
    original.store("k", std::move(list));
    // The copy is deep, so clearing the original's list below leaves the copy's list intact.
    CAtomDicti copy(original);
    static_cast<CAtomList*>(original.lookup("k"))->clearItems();
    EXPECT_EQ(encodeAtom(copy), "d1:kl1:aee");
    copy.store("k", std::make_unique<CAtomLong>(1));
    EXPECT_EQ(encodeAtom(copy), "d1:ki1ee");
    // Assigning an atom to itself must leave its content unchanged.
    copy.assignFrom(copy);
    EXPECT_EQ(encodeAtom(copy), "d1:ki1ee");
    copy.assignFrom(original);
    // assignFrom takes the original's current content, the list emptied above.
    EXPECT_EQ(encodeAtom(copy), "d1:klee");
}

TEST(Atoms, ShuffleIsAPermutation) {
    CAtomList list;
    for (int i = 0; i < 50; ++i) list.append(std::make_unique<CAtomLong>(i));
    // With the fixed seed, the 50 values do not come back in their original order.
    std::mt19937 random(1);
    list.shuffleItems(random);
    std::vector<std::int64_t> seen;
    for (const auto& item : list.itemsRef()) seen.push_back(static_cast<CAtomLong&>(*item).number());
    EXPECT_FALSE(std::is_sorted(seen.begin(), seen.end()));
    // After sorting, the values must be exactly 0 to 49, which shows nothing was lost or repeated.
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < 50; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
}

TEST(BencodedFile, ReadsTheFirstValueAndRejectsWhatIsNotAFile) {
    testing_support::TempDir dir;
    // The bytes after the first value are ignored, as the decoder ignores them.
    const auto good = dir.write("a.torrent", "d1:ai1eeJUNK");
    auto file = readBencodedFile(good.string());
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->document.root());
    EXPECT_EQ(encodeAtom(*file->document.root().toAtom()), "d1:ai1ee");

    EXPECT_EQ(readBencodedFile(dir.write("empty.torrent", "").string()).error().code, LoadError::empty);
    EXPECT_EQ(readBencodedFile(dir.write("text.torrent", "hello").string()).error().code, LoadError::notBencoded);
    EXPECT_EQ(readBencodedFile((dir.path() / "missing").string()).error().code, LoadError::cannotOpen);
    // A directory opens by path but is refused as notAFile.
    EXPECT_EQ(readBencodedFile(dir.path().string()).error().code, LoadError::notAFile);
}

// 64 MiB is the largest file read: one byte more is refused.
TEST(BencodedFile, ReadsSixtyFourMiBAndNotAByteMore) {
    // 64 shifted left by 20 gives 67108864 bytes.
    constexpr std::size_t k64MiB = std::size_t{64} << 20;
    testing_support::TempDir dir;
    const auto largest = readBencodedFile(testing_support::writePaddedTorrent(dir, "a.torrent", "x", k64MiB).string());
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->bytes.size, k64MiB);
    EXPECT_TRUE(largest->document.root().lookup("info").isDictionary());
    // The decoded value reaches the very last byte of the file.
    EXPECT_EQ(largest->document.end(), k64MiB);

    // One byte over the limit gives tooLarge, not a decode error.
    const auto over = readBencodedFile(testing_support::writePaddedTorrent(dir, "b.torrent", "x", k64MiB + 1).string());
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().code, LoadError::tooLarge);
}

TEST(BencodedFile, HugeAndEndlessInputsAreRejectedWithoutReadingThemWhole) {
    testing_support::TempDir dir;
    const auto sparse = dir.path() / "x.torrent";
    {
        std::ofstream out(sparse, std::ios::binary);
        out << 'd';
    }
    // Extending the file to 4 GiB makes a sparse file. The reader must refuse it from its size
    // alone.
    ASSERT_EQ(truncate(sparse.c_str(), 4LL << 30), 0);
    auto file = readBencodedFile(sparse.string());
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().code, LoadError::tooLarge);

    // A stream that reports no size and never ends: rejected at its first byte, without waiting for more.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string zeros(4096, '\0');
    ASSERT_EQ(::write(ends[1], zeros.data(), zeros.size()), static_cast<ssize_t>(zeros.size()));
    // The pipe's write end stays open, so the stream never ends. Its first byte, zero, cannot
    // start a bencoded value, so the reader gives notBencoded without reading on.
    EXPECT_EQ(readBencodedFile(FileLocation{"-", AT_FDCWD, ends[0]}, FileKinds::regularOrPipe).error().code,
              LoadError::notBencoded);
    ::close(ends[0]);
    ::close(ends[1]);

    // A FIFO without a writer must not block; a device is never read.
    const auto fifo = dir.path() / "fifo.torrent";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // With no writer, the FIFO yields no bytes, so the reader gives empty.
    EXPECT_EQ(readBencodedFile(FileLocation{fifo.string()}, FileKinds::regularOrPipe).error().code, LoadError::empty);
    // /dev/zero is a character device and is refused as notRegular without being read.
    EXPECT_EQ(readBencodedFile(FileLocation{"/dev/zero"}, FileKinds::regularOrPipe).error().code,
              LoadError::notRegular);
    // A path alone names a regular file.
    EXPECT_EQ(readBencodedFile(fifo.string()).error().code, LoadError::notRegular);
}

}  // namespace

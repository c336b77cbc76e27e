/*
 * Checks the SHA-1 class against published digests and against a textbook SHA-1 written here, once
 * for each engine choice. The parameterised fixture runs every TEST_P for the portable, hardware
 * and automatic engines, and skips the hardware run where the processor lacks SHA extensions.
 * Inputs come from seeded std::mt19937 streams, so every run feeds the same bytes. The object is
 * driven as update() in any number of pieces, then final(), then digest(), reportHash() or
 * getHash(). Several tests also check that final() and reset() leave the object ready for a fresh
 * message.
 */
#include "torrent/sha1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// Gives each engine a fixed label. PrintTo uses it, and so does the instantiation's name
// generator, so each label must stay a valid test-name suffix.
const char* engineName(Sha1Engine engine) {
    switch (engine) {
    case Sha1Engine::portable:
        return "portable";
    case Sha1Engine::hardware:
        return "hardware";
    // automatic breaks out to the shared fallback return, which also catches any value outside the
    // three enumerators.
    case Sha1Engine::automatic:
        break;
    }
    return "automatic";
}

// Lets GoogleTest name the engine in failure messages.
void PrintTo(Sha1Engine engine, std::ostream* out) { *out << engineName(engine); }

namespace {

using Bytes = std::vector<std::uint8_t>;

// Straight textbook SHA-1 over a whole message, to check the fast paths against.
CSHA1::Digest referenceSha1(Bytes message) {
    // The bit length is taken before any padding is appended; a 3-byte message gives 24.
    const std::uint64_t bits = static_cast<std::uint64_t>(message.size()) * 8;
    message.push_back(0x80);
    // Zeros are added until the length is 56 modulo 64, leaving 8 bytes for the count. A 55-byte
    // message needs only the 0x80 to reach 56, while a 56-byte message grows to 57 and then to
    // 120, a whole extra block.
    while (message.size() % 64 != 56) {
        message.push_back(0);
    }
    // Appends the 64-bit bit count big-endian, high byte first, so the message becomes a whole
    // number of 64-byte blocks.
    for (int shift = 56; shift >= 0; shift -= 8) {
        message.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
    // The five standard SHA-1 initial chaining words.
    std::uint32_t h[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
    for (std::size_t offset = 0; offset < message.size(); offset += 64) {
        std::uint32_t w[80];
        // Each block yields 16 words, read big-endian from four bytes at a time.
        for (std::size_t t = 0; t < 16; ++t) {
            const std::uint8_t* p = &message[offset + 4 * t];
            w[t] = std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
        }
        // Expands the schedule to 80 words, using the one-bit left rotation that SHA-1 adds over
        // SHA-0.
        for (int t = 16; t < 80; ++t) {
            w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
        }
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int t = 0; t < 80; ++t) {
            std::uint32_t f, k;
            // Four stages of 20 rounds each, using the choose, parity, majority and parity
            // functions, each stage with its own constant.
            if (t < 20) {
                f = (b & c) | (~b & d);
                k = 0x5a827999;
            } else if (t < 40) {
                f = b ^ c ^ d;
                k = 0x6ed9eba1;
            } else if (t < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8f1bbcdc;
            } else {
                f = b ^ c ^ d;
                k = 0xca62c1d6;
            }
            const std::uint32_t temp = std::rotl(a, 5) + f + e + k + w[t];
            e = d;
            d = c;
            c = std::rotl(b, 30);
            b = a;
            a = temp;
        }
        // The compressed words are added back into the chaining state, mod 2^32, before the next
        // block.
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
    CSHA1::Digest digest;
    // Writes the five words big-endian. Byte i comes from word i/4 shifted right by 24, 16, 8 or
    // 0; for example, i = 5 takes bits 16 to 23 of h[1].
    for (std::size_t i = 0; i < 20; ++i) {
        digest[i] = static_cast<std::uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
    }
    return digest;
}

// The same seed gives the same bytes on every run. Each byte is the low 8 bits of one 32-bit draw.
Bytes randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    Bytes bytes(size);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(generator());
    }
    return bytes;
}

// Hashes the whole text in one update and returns report form 0, which ReportForms shows to be
// lowercase hex.
std::string hexOf(Sha1Engine engine, std::string_view text) {
    CSHA1 sha(engine);
    sha.update(text.data(), text.size());
    sha.final();
    return sha.reportHash(0);
}

class Sha1EngineTest : public testing::TestWithParam<Sha1Engine> {
protected:
    void SetUp() override {
        if (GetParam() == Sha1Engine::hardware && !sha1HardwareAvailable()) {
            GTEST_SKIP() << "this processor has no SHA extensions";
        }
    }
    // Returns a new object on each call, so every case starts from a freshly built state for the
    // test's engine.
    CSHA1 make() const { return CSHA1(GetParam()); }
};

TEST_P(Sha1EngineTest, PublishedVectors) {
    struct Case {
        std::string message;
        const char* hex;
    };
    // Builds 640 bytes, eighty copies of an 8-character run.
    std::string eighty;
    for (int i = 0; i < 80; ++i) {
        eighty += "01234567";
    }
    const Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {eighty, "dea356a2cddd90c7a7ecedc5ebb563934f460452"},
    };
    for (const Case& c : cases) {
        // Only the first 20 characters are traced, so the million-byte case does not flood the
        // failure output.
        SCOPED_TRACE(c.message.substr(0, 20));
        EXPECT_EQ(hexOf(GetParam(), c.message), c.hex);
    }
}

TEST_P(Sha1EngineTest, MillionAsFedInOddPieces) {
    CSHA1 sha = make();
    // 997 is not a multiple of 64, so the buffered tail lands at a different offset in each block.
    // Since 1000000 = 1003 × 997 + 9, the final call takes only 9 bytes.
    const std::string piece(997, 'a');
    std::size_t left = 1000000;
    while (left > 0) {
        const std::size_t take = std::min(left, piece.size());
        sha.update(piece.data(), take);
        left -= take;
    }
    sha.final();
    EXPECT_EQ(sha.reportHash(0), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

// Every length across the padding boundaries, fed whole, split in two at every point, and byte by byte.
TEST_P(Sha1EngineTest, EveryLengthAndSplitMatchesReference) {
    // 301 lengths, from 0 to 300, cross the 55/56 padding point and the 64-byte block boundary
    // several times.
    const Bytes data = randomBytes(300, 1);
    for (std::size_t length = 0; length <= data.size(); ++length) {
        SCOPED_TRACE(length);
        const Bytes message(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
        const CSHA1::Digest expected = referenceSha1(message);

        // The splits include 0 and length, so each pass also calls update with zero bytes at the
        // start and at the end.
        for (std::size_t split = 0; split <= length; ++split) {
            CSHA1 sha = make();
            sha.update(message.data(), split);
            sha.update(message.data() + split, length - split);
            sha.final();
            ASSERT_EQ(sha.digest(), expected) << "split at " << split;
        }

        // One-byte updates force every block to be assembled in the internal buffer.
        CSHA1 byteWise = make();
        for (const std::uint8_t byte : message) {
            byteWise.update(&byte, 1);
        }
        byteWise.final();
        ASSERT_EQ(byteWise.digest(), expected);
    }
}

// Long runs of whole blocks straight from the caller's (unaligned) memory, between odd-sized pieces.
TEST_P(Sha1EngineTest, LargeInputInRandomPiecesMatchesReference) {
    const Bytes data = randomBytes((1 << 20) + 1, 2);
    const Bytes message(data.begin() + 1, data.end());
    std::mt19937 generator(3);
    std::uniform_int_distribution<std::size_t> pieceSize(0, 20000);
    CSHA1 sha = make();
    std::size_t offset = 0;
    while (offset < message.size()) {
        // Piece sizes are drawn from 0 to 20000 by a separately seeded generator, so zero-length
        // pieces occur and offsets fall on arbitrary bytes. The last piece is clamped to what
        // remains.
        const std::size_t take = std::min(pieceSize(generator), message.size() - offset);
        sha.update(message.data() + offset, take);
        offset += take;
    }
    sha.final();
    EXPECT_EQ(sha.digest(), referenceSha1(message));
}

TEST_P(Sha1EngineTest, ResetDropsPartialInput) {
    CSHA1 sha = make();
    const std::string junk(100, 'x');
    sha.update(junk.data(), junk.size());
    // reset() must discard the 100 buffered bytes and the length count, or the abc digest would
    // differ.
    sha.reset();
    sha.update("abc", 3);
    sha.final();
    EXPECT_EQ(sha.reportHash(0), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

// After final() nothing of the previous message (chaining words, buffered tail, length) carries over.
TEST_P(Sha1EngineTest, FinalClearsWorkingState) {
    const std::string first(130, 'p');
    const std::string other(77, 'q');
    CSHA1 a = make();
    a.update(first.data(), first.size());
    a.final();
    CSHA1 b = make();
    b.update(other.data(), other.size());
    b.final();
    // The first pair of digests differ, so the two objects end their first messages in different
    // states. The matching abc digests that follow show that none of that state carried over.
    EXPECT_NE(a.digest(), b.digest());

    a.update("abc", 3);
    a.final();
    b.update("abc", 3);
    b.final();
    EXPECT_EQ(a.digest(), b.digest());

    // reset() called right after final() must also lead to the standard abc digest.
    a.reset();
    a.update("abc", 3);
    a.final();
    EXPECT_EQ(a.reportHash(0), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

// Two objects fed in turn must not share any buffer or state.
TEST_P(Sha1EngineTest, InterleavedObjectsStayIndependent) {
    const Bytes x = randomBytes(1000, 4);
    const Bytes y = randomBytes(1000, 5);
    CSHA1 a = make();
    CSHA1 b = make();
    // Feeds in 37-byte steps. 27 × 37 = 999, so the last step takes a single byte.
    for (std::size_t offset = 0; offset < x.size(); offset += 37) {
        const std::size_t take = std::min<std::size_t>(37, x.size() - offset);
        a.update(x.data() + offset, take);
        b.update(y.data() + offset, take);
    }
    a.final();
    b.final();
    EXPECT_EQ(a.digest(), referenceSha1(x));
    EXPECT_EQ(b.digest(), referenceSha1(y));
}

// The lambda turns each parameter into its label, so tests are named
// Engines/Sha1EngineTest.Name/portable and so on.
INSTANTIATE_TEST_SUITE_P(Engines, Sha1EngineTest,
                         testing::Values(Sha1Engine::portable, Sha1Engine::hardware, Sha1Engine::automatic),
                         [](const testing::TestParamInfo<Sha1Engine>& param) { return engineName(param.param); });

// Unlike the fixture, which skips the hardware run without SHA extensions, this test always runs
// the forced hardware engine.
TEST(Sha1, HardwareEngineFallsBackWithoutShaExtensions) {
    // Either way the forced engine gives the right answer.
    EXPECT_EQ(hexOf(Sha1Engine::hardware, "abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Sha1, ReportForms) {
    // The object is default-constructed, so the engine is the class's default choice.
    CSHA1 sha;
    sha.update("abc", 3);
    sha.final();
    struct Case {
        int form;
        const char* text;
    };
    // Form 1 lists the same 20 bytes in decimal, separated by single spaces; the first byte 0xa9
    // appears as 169. Any other form, negative ones included, gives the fixed error text.
    const Case cases[] = {
        {0, "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {1, "169 153 62 54 71 6 129 106 186 62 37 113 120 80 194 108 156 208 216 157"},
        {2, "Error: Unknown report type!"},
        {-1, "Error: Unknown report type!"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sha.reportHash(c.form), c.text) << "form " << c.form;
    }

    // A guard byte after the 20-byte area shows that getHash writes exactly digestSize bytes.
    std::uint8_t out[CSHA1::digestSize + 1];
    out[CSHA1::digestSize] = 0xee;
    sha.getHash(out);
    EXPECT_TRUE(std::equal(sha.digest().begin(), sha.digest().end(), out));
    EXPECT_EQ(out[CSHA1::digestSize], 0xee);
}

// 600 MiB + 13 bytes: the length in bits passes 2^32, so the high word of the 64-bit count matters.
TEST(Sha1, LengthPastFourGigabits) {
#ifndef __OPTIMIZE__
    GTEST_SKIP() << "hashing 600 MiB takes seconds in an unoptimised build";
#endif
    // A 1 MiB piece of i % 251. Because 251 is not a multiple of 64, neighbouring blocks do not
    // repeat.
    Bytes piece(1 << 20);
    for (std::size_t i = 0; i < piece.size(); ++i) {
        piece[i] = static_cast<std::uint8_t>(i % 251);
    }
    CSHA1 sha;
    for (int i = 0; i < 600; ++i) {
        sha.update(piece.data(), piece.size());
    }
    // (600 × 1048576 + 13) × 8 = 5,033,164,904 bits, which is more than 2^32 = 4,294,967,296.
    sha.update(piece.data(), 13);
    sha.final();
    EXPECT_EQ(sha.reportHash(0), "c5b9cc3812483e295e299ce6287b516b34ccdebe");
}

}  // namespace

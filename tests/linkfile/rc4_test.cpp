#include "linkfile/rc4.h"

#include "linkfile/hex.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

using linkfile_testing::fromHex;

struct KeystreamCase {
    const char* keyHex;
    std::size_t offset;
    const char* expectedHex;  // 16 keystream bytes
};

// RFC 6229 test vectors: the keystream is the transform of zero bytes.
const KeystreamCase kRfc6229[] = {
    {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
    {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
    {"0102030405", 240, "28cb1132c96ce286421dcaadb8b69eae"},
    {"0102030405", 256, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
    {"0102030405", 4096, "ff25b58995996707e51fbdf08b34d875"},
    {"0102030405060708", 0, "97ab8a1bf0afb96132f2f67258da15a8"},
    {"0102030405060708", 16, "8263efdb45c4a18684ef87e6b19e5b09"},
    {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
    {"0102030405060708090a0b0c0d0e0f10", 16, "5248c4959014126a6e8a84f11d1a9e1c"},
    {"0102030405060708090a0b0c0d0e0f10", 4096, "a36a4c301ae8ac13610ccbc12256cacc"},
    {"0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20", 0, "eaa6bd25880bf93d3f5d1e4ca2611d91"},
    {"0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20", 1520, "40f250b26d1f096a4afd4c340a588815"},
    {"0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20", 4080, "a13a7c79c7e119b5ab0296ab28c300b9"},
};

TEST(Rc4Transform, MatchesRfc6229Keystreams) {
    for (const auto& vector : kRfc6229) {
        SCOPED_TRACE(std::string(vector.keyHex) + " at " + std::to_string(vector.offset));
        const std::string zeros(vector.offset + 16, '\0');
        const std::string stream = rc4Transform(zeros, fromHex(vector.keyHex));
        ASSERT_EQ(stream.size(), zeros.size());
        EXPECT_EQ(stream.substr(vector.offset), fromHex(vector.expectedHex));
    }
}

TEST(Rc4Transform, MatchesKnownCipherTexts) {
    struct Case {
        std::string key, plain, cipherHex;
    };
    const Case cases[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"Wiki", "pedia", "1021bf0420"},
        {"Secret", "Attack at dawn", "45a01f645fc35b383552544b9bf5"},
        // Key bytes above 0x7f ("加密密码" in GB18030) count as unsigned.
        {fromHex("bcd3c3dcc3dcc2eb"),
         "[\xc3\xfb\xb3\xc6]magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567\r\n",
         "e8ec5937e7fc5ea7590105b95edd2eab19265bd20b00be6577b6257d7d3d3053a9c9acb9210000cd161021c7f10d962bda"
         "02670f012e73aed6660ccb0fea4e22b7d403ad"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(rc4Transform(c.plain, c.key), fromHex(c.cipherHex));
    }
}

TEST(Rc4Transform, TransformingTwiceGivesTheInputBackAtEveryLength) {
    const std::string key = "\xc3\xdc\xc2\xeb pass";
    for (std::size_t length : {0u, 1u, 2u, 255u, 256u, 257u, 5000u}) {
        SCOPED_TRACE(length);
        std::string data(length, '\0');
        for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<char>(i * 37 + 11);
        const std::string once = rc4Transform(data, key);
        EXPECT_EQ(once.size(), length);
        if (length > 1) {
            EXPECT_NE(once, data);
        }
        EXPECT_EQ(rc4Transform(once, key), data);
    }
}

TEST(Rc4Transform, EachCallStartsAFreshKeystream) {
    const std::string first = rc4Transform("Plaintext", "Key");
    rc4Transform(std::string(1000, 'x'), "Key");
    EXPECT_EQ(rc4Transform("Plaintext", "Key"), first);
}

TEST(Rc4Transform, OnlyTheFirst256KeyBytesCount) {
    std::string key(256, '\0');
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<char>(255 - i);
    const std::string data(64, 'd');
    const std::string expected = rc4Transform(data, key);
    EXPECT_EQ(rc4Transform(data, key + "anything after"), expected);
    key.back() = 'x';
    EXPECT_NE(rc4Transform(data, key), expected);
}

TEST(Rc4Transform, EmptyKeyRunsWithTheIdentityPermutation) {
    // Keystream of the unshuffled permutation, worked out by hand: 2, 5, 7, 13.
    EXPECT_EQ(rc4Transform(std::string(4, '\0'), ""), std::string("\x02\x05\x07\x0d"));
    EXPECT_EQ(rc4Transform("", ""), "");
}

}  // namespace

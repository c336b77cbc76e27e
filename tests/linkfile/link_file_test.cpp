#include "linkfile/link_file.h"

#include "support/test_support.h"
#include "text/text_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using testing_support::TempDir;
namespace fs = std::filesystem;

TEST(PasswordKey, IsTheTypedTextInGb18030) {
    EXPECT_EQ(passwordKey("加密密码"), "\xbc\xd3\xc3\xdc\xc3\xdc\xc2\xeb");
    EXPECT_EQ(passwordKey("pass 1"), "pass 1");
    EXPECT_EQ(passwordKey(""), "");
    // Not UTF-8: the bytes are used as they are rather than lost.
    EXPECT_EQ(passwordKey("\xff\xfe"), "\xff\xfe");
}

const std::string kKey = "\xc3\xdc\xc2\xeb";
const std::string kBad = "\xEF\xBF\xBD";  // U+FFFD

// A source of cipher bytes in pieces of the given sizes (the last size repeats), then a read that
// fails with `error` (0: the end of the file).
struct PieceSource {
    std::string bytes;
    std::vector<std::size_t> sizes;
    int error = 0;
    std::size_t reads = 0;
    std::size_t at = 0;

    Result<std::size_t, ReadError> operator()(char* into, std::size_t size) {
        const std::size_t wanted = sizes.empty() ? size : sizes[std::min(reads, sizes.size() - 1)];
        ++reads;
        const std::size_t taken = std::min({size, wanted, bytes.size() - at});
        if (taken == 0 && error != 0) return failure(ReadError::cannotOpen, error);
        bytes.copy(into, taken, at);
        at += taken;
        return taken;
    }
};

// What decryptLinkText hands over, piece by piece.
struct Decrypted {
    Result<void, DecryptError> result;
    std::vector<std::string> pieces;
    std::string text() const {
        std::string whole;
        for (const std::string& piece : pieces) whole += piece;
        return whole;
    }
};

Decrypted decryptFrom(PieceSource& source, bool (*accept)(std::size_t piece) = nullptr) {
    std::vector<std::string> pieces;
    auto result = decryptLinkText(std::ref(source), kKey, [&pieces, accept](std::string_view text) {
        pieces.emplace_back(text);
        return !accept || accept(pieces.size());
    });
    return {std::move(result), std::move(pieces)};
}

TEST(DecryptLinkText, GivesTheTextUpToTheFirstZeroByteDecodedPieceByPiece) {
    const std::string emoji = "\x94\x39\xFC\x36";  // four bytes in GB18030
    struct Case {
        const char* what;
        std::string plain;
        std::vector<std::size_t> sizes;
        std::string expected;
    };
    const Case cases[] = {
        {"whole", "[\xc3\xfb]magnet:?xt=urn:btih:00\r\n", {}, "[名]magnet:?xt=urn:btih:00\r\n"},
        {"empty", "", {}, ""},
        {"zero in the first piece", std::string("ab\0cd\0", 6), {}, "ab"},
        {"zero first", std::string("\0rest", 5), {}, ""},
        {"zero in a later piece", std::string("abcdef\0gh", 9), {2}, "abcdef"},
        {"zero at a piece's start", std::string("abcd\0gh", 7), {4}, "abcd"},
        {"characters across piece edges", "a" + emoji + "\xc3\xfb" + emoji, {2, 1, 3}, "a😀名😀"},
        {"a character cut by the zero byte", std::string("a\x94\x39\0\x36", 5), {2}, "a" + kBad + "9"},
        {"a character cut by the end", "a\x94\x39\xFC", {1}, "a" + kBad + "9" + kBad},
        {"undecodable bytes across edges", "\xFF\x81\x7F", {1}, kBad + kBad + "\x7F"},
        {"pieces of the reader's largest size",
         std::string(3 * kDecryptionPiece + 5, 'x'),
         {},
         std::string(3 * kDecryptionPiece + 5, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PieceSource source{rc4Transform(c.plain, kKey), c.sizes};
        const Decrypted decrypted = decryptFrom(source);
        EXPECT_TRUE(decrypted.result);
        EXPECT_EQ(decrypted.text(), c.expected);
        for (const std::string& piece : decrypted.pieces) EXPECT_TRUE(isValidUtf8(piece));
        const auto whole = decryptedLinkText(rc4Transform(c.plain, kKey), kKey);
        ASSERT_TRUE(whole);
        EXPECT_EQ(*whole, c.expected);
    }
}

TEST(DecryptLinkText, ReadsNoFurtherThanTheZeroByte) {
    PieceSource source{rc4Transform(std::string("ab\0", 3) + std::string(100, 'x'), kKey), {1}, EIO};
    const Decrypted decrypted = decryptFrom(source);
    EXPECT_TRUE(decrypted.result);
    EXPECT_EQ(decrypted.text(), "ab");
    EXPECT_EQ(source.reads, 3u);
}

TEST(DecryptLinkText, AFailureKeepsWhatWasWrittenAndSaysWhy) {
    const std::string plain = "first line\r\nsecond line\r\n";
    PieceSource failingRead{rc4Transform(plain, kKey), {13}, EIO};
    const Decrypted afterRead = decryptFrom(failingRead);
    ASSERT_FALSE(afterRead.result);
    EXPECT_EQ(afterRead.result.error().code, DecryptError::cannotRead);
    EXPECT_EQ(afterRead.result.error().systemError, EIO);
    EXPECT_EQ(afterRead.text(), plain);

    PieceSource refusedWrite{rc4Transform(plain, kKey), {13}};
    const Decrypted afterWrite = decryptFrom(refusedWrite, [](std::size_t piece) { return piece < 2; });
    ASSERT_FALSE(afterWrite.result);
    EXPECT_EQ(afterWrite.result.error().code, DecryptError::cannotWrite);
    EXPECT_EQ(afterWrite.text(), plain);
    EXPECT_EQ(refusedWrite.reads, 2u);  // nothing more is read once the text cannot go anywhere
}

TEST(ReadLinkFileBytes, ReadsTheWholeFileOrSaysWhyNot) {
    TempDir dir;
    const std::string bytes("\x01\0\xff\r\n", 5);
    constexpr std::size_t kLimit = 64;
    const auto read = readLinkFileBytes(dir.write("links.txt", bytes).string(), kLimit);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, bytes);
    // A sparse file just over the limit costs no disk space and is refused before reading.
    const fs::path huge = dir.write("huge.txt", "x");
    fs::resize_file(huge, kLimit + 1);
    struct Case {
        std::string path;
        ReadError error;
        int systemError;
    };
    const Case cases[] = {
        {"", ReadError::cannotOpen, ENOENT},
        {(dir.path() / "missing.txt").string(), ReadError::cannotOpen, ENOENT},
        {dir.path().string(), ReadError::notAFile, EISDIR},
        {huge.string(), ReadError::tooLarge, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto failed = readLinkFileBytes(c.path, kLimit);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().code, c.error);
        EXPECT_EQ(failed.error().systemError, c.systemError);
    }
}

}  // namespace

#include "linkfile/link_file.h"

#include "linkfile/rc4.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <cerrno>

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

TEST(DecryptLinkFileText, KeepsTheTextUpToTheFirstZeroByte) {
    const std::string key = "\xc3\xdc\xc2\xeb";
    struct Case {
        std::string plain;
        std::string expected;
    };
    const Case cases[] = {
        {"[\xc3\xfb]magnet:?xt=urn:btih:00\r\n", "[\xc3\xfb]magnet:?xt=urn:btih:00\r\n"},
        {std::string("ab\0cd\0", 6), "ab"},
        {std::string("\0rest", 5), ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(decryptLinkFileText(rc4Transform(c.plain, key), key), c.expected);
    }
}

TEST(ReadLinkFileBytes, ReadsTheWholeFileOrSaysWhyNot) {
    TempDir dir;
    const std::string bytes("\x01\0\xff\r\n", 5);
    const auto read = readLinkFileBytes(dir.write("links.txt", bytes).string());
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, bytes);
    // A sparse file just over the limit costs no disk space and is refused before reading.
    const fs::path huge = dir.write("huge.txt", "x");
    fs::resize_file(huge, kLinkFileSizeLimit + 1);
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
        const auto failed = readLinkFileBytes(c.path);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().code, c.error);
        EXPECT_EQ(failed.error().systemError, c.systemError);
    }
}

}  // namespace

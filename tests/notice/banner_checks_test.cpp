#include "app/notice_banner_checks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(IsSafeBannerLink, AcceptsOnlyAbsoluteWebAddressesWithAHost) {
    struct Case {
        std::string address;
        bool safe;
    };
    const Case cases[] = {
        {"http://example.com", true},
        {"https://example.com/banner?id=7#top", true},
        {"HTTPS://Example.COM/", true},
        {"http://example.com:8080/path", true},
        {"http://127.0.0.1/", true},
        {"http://[::1]:80/", true},
        {"http://example.com?q=1", true},
        {"http://\xC0\xFD\xD7\xD3.cn/\xD2\xB3", true},  // GBK host and path
        {"", false},
        {"example.com", false},
        {"//example.com/", false},
        {"/relative/path", false},
        {"http:/x", false},
        {"http:x", false},
        {"http://", false},
        {"http:///path", false},
        {"http://?q", false},
        {"http://user@host", false},
        {"http://user:password@example.com/", false},
        {"http://example.com@evil.example/", false},
        {"http://:80/", false},
        {"http://example.com:/", false},
        {"http://example.com:http/", false},
        {"http://example.com:65536/", false},
        {"http://[::1/", false},
        {"http://[]/", false},
        {"http://exa mple.com/", false},
        {"http://example.com/a b", false},
        {" http://example.com/", false},
        {"http://example.com/\t", false},
        {"http://example.com/\r\nx", false},
        {"http://example.com/\x7F", false},
        {"http://example.com/\0x"s, false},
        {"http://evil.example\\@example.com/", false},
        {"http://exa<mple.com/", false},
        {"file:///etc/passwd", false},
        {"smb://server/share", false},
        {"mailto:someone@example.com", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/", false},
        {"bt2magnet://open", false},
        {"httpx://example.com/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(isSafeBannerLink(c.address), c.safe);
    }
}

TEST(IsSafeBannerLink, LimitsTheLengthTo2048Bytes) {
    const std::string prefix = "http://example.com/";
    EXPECT_TRUE(isSafeBannerLink(prefix + std::string(kBannerLinkMaxLength - prefix.size(), 'a')));
    EXPECT_FALSE(isSafeBannerLink(prefix + std::string(kBannerLinkMaxLength - prefix.size() + 1, 'a')));
}

TEST(IsAcceptedBannerPicture, KnowsTheSixFormatsByTheirLeadingBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        bool accepted;
    };
    const Case cases[] = {
        {"BMP", "BM\x36\x10\0\0"s, true},
        {"JPEG", "\xFF\xD8\xFF\xE0\0\x10JFIF"s, true},
        {"GIF 87a", "GIF87a\x01\0"s, true},
        {"GIF 89a", "GIF89a", true},
        {"icon", "\0\0\1\0\1\0"s, true},
        {"cursor", "\0\0\2\0\1\0"s, true},
        {"PCX version 0", "\x0A\0\x01\x08"s, true},
        {"PCX version 5", "\x0A\x05\x01\x08", true},
        {"empty", "", false},
        {"one byte of BMP", "B", false},
        {"PNG", "\x89PNG\r\n\x1A\n", false},
        {"WebP", "RIFF\0\0\0\0WEBP"s, false},
        {"short JPEG", "\xFF\xD8", false},
        {"GIF of no version", "GIF88a", false},
        {"three-byte GIF", "GIF", false},
        {"icon type 3", "\0\0\3\0"s, false},
        {"short icon", "\0\0\1"s, false},
        {"PCX version 1", "\x0A\x01\x01", false},
        {"PCX without run-length encoding", "\x0A\x05\0"s, false},
        {"short PCX", "\x0A\x05", false},
        {"text", "<html>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isAcceptedBannerPicture(c.bytes), c.accepted);
    }
}

}  // namespace

#include "notice/notice_banner_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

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
        std::string_view format;  // empty: not accepted
    };
    const Case cases[] = {
        {"BMP", "BM\x36\x10\0\0"s, "bmp"},
        {"JPEG", "\xFF\xD8\xFF\xE0\0\x10JFIF"s, "jpeg"},
        {"GIF 87a", "GIF87a\x01\0"s, "gif"},
        {"GIF 89a", "GIF89a", "gif"},
        {"icon", "\0\0\1\0\1\0"s, "ico"},
        {"cursor", "\0\0\2\0\1\0"s, "cur"},
        {"PCX version 0", "\x0A\0\x01\x08"s, "pcx"},
        {"PCX version 5", "\x0A\x05\x01\x08", "pcx"},
        {"empty", "", ""},
        {"one byte of BMP", "B", ""},
        {"PNG", "\x89PNG\r\n\x1A\n", ""},
        {"WebP", "RIFF\0\0\0\0WEBP"s, ""},
        {"short JPEG", "\xFF\xD8", ""},
        {"GIF of no version", "GIF88a", ""},
        {"three-byte GIF", "GIF", ""},
        {"icon type 3", "\0\0\3\0"s, ""},
        {"short icon", "\0\0\1"s, ""},
        {"PCX version 1", "\x0A\x01\x01", ""},
        {"PCX without run-length encoding", "\x0A\x05\0"s, ""},
        {"short PCX", "\x0A\x05", ""},
        {"text", "<html>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bannerPictureFormat(c.bytes), c.format);
        EXPECT_EQ(isAcceptedBannerPicture(c.bytes), !c.format.empty());
    }
}

}  // namespace

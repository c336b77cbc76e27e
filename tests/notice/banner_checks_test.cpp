#include "notice/notice_banner_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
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

// Pieces of JPEG data: a marker with its segment (the length counts itself and the content).
std::string segment(unsigned char marker, const std::string& content) {
    const std::size_t length = content.size() + 2;
    return "\xFF"s + static_cast<char>(marker) + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) +
           content;
}
// A frame header (baseline) of `components` components, width x height pixels.
std::string frame(unsigned width, unsigned height, unsigned char components) {
    std::string content{'\x08',
                        static_cast<char>(height >> 8),
                        static_cast<char>(height & 0xFF),
                        static_cast<char>(width >> 8),
                        static_cast<char>(width & 0xFF),
                        static_cast<char>(components)};
    for (unsigned char c = 1; c <= components; ++c) content += std::string{static_cast<char>(c), '\x11', '\0'};
    return segment(0xC0, content);
}
// A scan header of one component and some entropy-coded bytes after it.
std::string scan(const std::string& data = "\x12\x34") { return segment(0xDA, "\x01\x01\0\0\x3F\0"s) + data; }

const std::string kStart = "\xFF\xD8"s;
const std::string kEnd = "\xFF\xD9"s;

TEST(JpegOutline, CountsTheScansTheDecoderReaches) {
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t scans;
    };
    const std::string head = kStart + frame(16, 16, 1);
    const Case cases[] = {
        {"no scan", head + kEnd, 0},
        {"one scan", head + scan() + kEnd, 1},
        {"three scans", head + scan() + scan() + scan() + kEnd, 3},
        {"no end marker", head + scan() + scan(), 2},
        {"stuffed 0xFF 0x00 and restarts in the data", head + scan("\xFF\x00\xDA\xFF\xD0\x01\xFF\xD7"s) + scan() + kEnd,
         2},
        {"fill bytes before a marker", head + scan("\x01\xFF\xFF\xFF"s) + "\xDA\0\x08\x01\x01\0\0\x3F\0"s + kEnd, 2},
        {"0xFF 0xDA inside a comment is content", head + segment(0xFE, "\xFF\xDA\xFF\xDA"s) + scan() + kEnd, 1},
        {"0xFF 0xDA inside an APP1 segment is content", head + segment(0xE1, "Exif\0\0\xFF\xDA\0\x08"s) + kEnd, 0},
        {"nothing after the end marker counts", head + scan() + kEnd + scan() + scan(), 1},
        {"stray bytes between segments are searched", head + "junk\x01\x02"s + scan() + "more" + scan() + kEnd, 2},
        {"a length below 2 steps over the length only", head + "\xFF\xFE\0\x01"s + scan() + kEnd, 1},
        {"a segment cut short ends the search", head + scan() + "\xFF\xDA\0\x40\x01"s + scan() + kEnd, 1},
        {"a marker cut after its length's first byte", head + scan() + "\xFF\xDA\0"s, 1},
        {"a lone 0xFF at the end", head + scan() + "\xFF"s, 1},
        {"only fill bytes at the end", head + "\xFF\xFF\xFF"s, 0},
        {"empty", "", 0},
        {"a scan right after the start", kStart + scan() + kEnd, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(jpegOutline(c.bytes).scans, c.scans);
    }
}

TEST(JpegOutline, TakesTheBlocksFromTheFirstFrameHeader) {
    struct Case {
        const char* name;
        std::string bytes;
        std::uint64_t blocks;
    };
    const Case cases[] = {
        {"16 x 16, one component", kStart + frame(16, 16, 1) + scan() + kEnd, 4},
        {"parts of blocks count whole", kStart + frame(17, 9, 3) + scan() + kEnd, 3 * 2 * 3},
        {"the largest frame", kStart + frame(65535, 65535, 4) + kEnd, std::uint64_t{8192} * 8192 * 4},
        {"a second frame is not looked at", kStart + frame(8, 8, 1) + frame(800, 800, 3) + kEnd, 1},
        {"progressive frame header", kStart + segment(0xC2, frame(64, 8, 1).substr(4)) + kEnd, 8},
        {"a Huffman table is no frame", kStart + segment(0xC4, frame(64, 8, 1).substr(4)) + kEnd, 0},
        {"no frame", kStart + scan() + kEnd, 0},
        {"a frame header cut short", kStart + segment(0xC0, "\x08\0\x10\0"s) + kEnd, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(jpegOutline(c.bytes).blocksPerScan, c.blocks);
    }
}

// A JPEG is accepted while its scans times (blocks + 8) stay within the work limit and its scans
// within the scan limit.
TEST(IsAcceptedBannerPicture, RefusesJpegsWhoseScansWouldTakeTooLong) {
    struct Case {
        const char* name;
        unsigned width, height;
        unsigned char components;
        std::size_t scans;
        bool accepted;
    };
    // 1280 x 1280 in one component: 25,600 blocks.
    const Case cases[] = {
        {"ten scans of a picture of 3 x 16 megapixels", 4096, 4096, 3, 10, true},
        {"624 scans of 25,600 blocks, just within", 1280, 1280, 1, 624, true},
        {"625 scans of 25,600 blocks", 1280, 1280, 1, 625, false},
        {"1000 scans of a small picture", 64, 64, 1, kBannerJpegScanLimit, true},
        {"1001 scans of a small picture", 64, 64, 1, kBannerJpegScanLimit + 1, false},
        {"100,000 scans of a banner", 468, 60, 3, 100'000, false},
        {"two scans of the largest frame", 65535, 65535, 4, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = kStart + frame(c.width, c.height, c.components);
        for (std::size_t i = 0; i < c.scans; ++i) bytes += scan();
        bytes += kEnd;
        EXPECT_EQ(isAcceptedBannerPicture(bytes), c.accepted);
    }
}

}  // namespace

/*
 * Tests noticeText, which keeps a page up to its first zero byte. It also tests splitBannerPage,
 * which breaks a banner page at CR LF pairs without cutting through a two-byte character.
 */
#include "notice/notice_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Literals holding zero bytes use the s suffix so the string keeps its full length.
TEST(NoticeText, EndsAtTheFirstZeroByte) {
    struct Case {
        std::string page, expected;
    };
    const Case cases[] = {
        {"", ""},         {"notice\r\nline two", "notice\r\nline two"},        {"first\0second"s, "first"},
        {"\0after"s, ""}, {"\xB9\xAB\xB8\xE6\0\xB9\xAB"s, "\xB9\xAB\xB8\xE6"},  // GBK "公告", cut after it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(noticeText(c.page), c.expected);
    }
}

// One trailing CR LF adds no empty piece, but an empty line before it does, and a lone CR or LF
// never splits. Text stops at a zero byte. A byte from 0x81 to 0xFE takes the next byte with it,
// so in "\x81\x0D\x0A" the CR is swallowed and the LF alone does not split; 0x80 and 0xFF stand
// alone. A four-byte character reads as two such pairs, so the CR LF after it still splits.
TEST(SplitBannerPage, BreaksAtCrLfOutsideTwoByteCharacters) {
    struct Case {
        const char* name;
        std::string page;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"one line", "A", {"A"}},
        {"two lines", "A\r\nB", {"A", "B"}},
        {"two lines and CR LF", "A\r\nB\r\n", {"A", "B"}},
        {"three lines", "A\r\nB\r\nC", {"A", "B", "C"}},
        {"empty middle line", "A\r\n\r\nB", {"A", "", "B"}},
        {"empty first line", "\r\nB", {"", "B"}},
        {"empty second line", "A\r\n\r\n", {"A", ""}},
        {"only CR LF", "\r\n", {""}},
        {"lone LF", "A\nB", {"A\nB"}},
        {"lone CR", "A\rB", {"A\rB"}},
        {"CR before CR LF", "A\r\r\nB", {"A\r", "B"}},
        {"zero byte ends the text", "A\r\nB\0\r\nC"s, {"A", "B"}},
        {"GBK character before CR LF", "\xD6\xD0\r\nB", {"\xD6\xD0", "B"}},
        {"trail byte 0x0D hides the CR",
         "\x81\x0D\x0A"
         "B",
         {"\x81\x0D\x0A"
          "B"}},
        {"trail byte 0x0D, then a real CR LF", "\x81\x0D\x0A\r\nB", {"\x81\x0D\x0A", "B"}},
        {"lead byte takes the CR after text", "A\xB0\r\nB", {"A\xB0\r\nB"}},
        {"highest lead byte", "\xFE\r\nB", {"\xFE\r\nB"}},
        {"0x80 is no lead byte", "\x80\r\nB", {"\x80", "B"}},
        {"0xFF is no lead byte", "\xFF\r\nB", {"\xFF", "B"}},
        {"lead byte at the end", "A\r\n\xFE", {"A", "\xFE"}},
        {"four-byte GB18030 character", "\x90\x30\x81\x30\r\nB", {"\x90\x30\x81\x30", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitBannerPage(c.page), c.pieces);
    }
}

}  // namespace

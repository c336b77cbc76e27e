/*
 * Checks buildExportText, which turns a link table into one CRLF-ended line per row, optionally
 * prefixed by the row's name in brackets. It also checks exportLineName, which makes a name safe
 * to put on such a line. The last test joins the two: names holding line breaks or broken
 * multibyte characters still yield exactly one line per row.
 */
#include "linkfile/export_text.h"

#include "linkfile/link_table.h"

#include <gtest/gtest.h>

namespace {

using namespace linkfile_testing;

TEST(BuildExportText, WritesOneCrLfLinePerRowInTableOrder) {
    struct Case {
        const char* what;
        LinkRows rows;
        bool withNames;
        std::string expected;
    };
    // An empty table gives an empty text, with or without names. Names are written byte for byte,
    // and brackets inside a name are not escaped.
    const Case cases[] = {
        {"empty table", {}, false, ""},
        {"empty table with names", {}, true, ""},
        {"one row", {{kNameGb, kLinkA}}, false, kLinkA + "\r\n"},
        {"three rows",
         {{kNameGb, kLinkA}, {"", kLinkB}, {"x", kLinkC}},
         false,
         kLinkA + "\r\n" + kLinkB + "\r\n" + kLinkC + "\r\n"},
        {"named rows keep the name's bytes",
         {{kNameGb, kLinkA}, {kOtherNameGb, kLinkB}},
         true,
         "[" + kNameGb + "]" + kLinkA + "\r\n[" + kOtherNameGb + "]" + kLinkB + "\r\n"},
        {"empty name", {{"", kLinkA}}, true, "[]" + kLinkA + "\r\n"},
        {"brackets are not escaped", {{"a]b[c", kLinkA}}, true, "[a]b[c]" + kLinkA + "\r\n"},
        {"empty link", {{"n", ""}}, true, "[n]\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(buildExportText(makeLinkTable(c.rows), c.withNames), c.expected);
    }
}

// Each control byte becomes one space, so "\r\n" becomes two. Each byte that does not start a
// complete character becomes '?'. In "\xD6\xD0\xFF\x80", the first two bytes form a pair and stay,
// while each of the last two becomes '?'.
TEST(ExportLineName, ControlBytesBecomeSpacesAndBadBytesQuestionMarks) {
    const struct {
        std::string name, line;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {kNameGb, kNameGb},
        {"a\r\nb\tc\x7f\x01", "a  b c  "},
        {"caf\xE9", "caf?"},  // a lone lead byte would swallow the "]"
        {"\xD6\xD0\xFF\x80", "\xD6\xD0??"},
        {"\xD6\r\n", "?  "},                       // no lead byte pairs with a control byte
        {"\x94\x39\xFC\x36", "\x94\x39\xFC\x36"},  // a four-byte character stays
        {"a]b[c", "a]b[c"},
    };
    for (const auto& c : cases) EXPECT_EQ(exportLineName(c.name), c.line) << c.name;
}

// A name carrying CR LF and a whole magnet link stays inside its brackets. A trailing lead byte
// cannot pair with the closing bracket.
TEST(BuildExportText, NamesCannotBreakOrForgeLines) {
    const std::string forged = "magnet:?xt=urn:btih:" + std::string(40, 'f');
    const LinkRows rows = {{"evil\r\n" + forged, kLinkA}, {"caf\xE9", kLinkB}, {"\xD6\xD0\xCE", kLinkC}};
    const std::string text = buildExportText(makeLinkTable(rows), true);
    EXPECT_EQ(text, "[evil  " + forged + "]" + kLinkA + "\r\n[caf?]" + kLinkB + "\r\n[\xD6\xD0?]" + kLinkC + "\r\n");
    // Exactly one line per row, as a GBK reader splits it: every "]" stands alone before the link.
    std::size_t lines = 0;
    // Counts CRLF pairs, stepping past each one found.
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    EXPECT_EQ(lines, rows.size());
    // The first LF sits right after the first CR, so no bare LF starts an extra line earlier in
    // the text.
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
}

}  // namespace

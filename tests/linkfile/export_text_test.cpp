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
    const Case cases[] = {
        {"empty table", {}, false, ""},
        {"empty table with names", {}, true, ""},
        {"one row", {{kNameGb, kLinkA}}, false, kLinkA + "\r\n"},
        {"three rows", {{kNameGb, kLinkA}, {"", kLinkB}, {"x", kLinkC}}, false,
         kLinkA + "\r\n" + kLinkB + "\r\n" + kLinkC + "\r\n"},
        {"named rows keep the name's bytes", {{kNameGb, kLinkA}, {kOtherNameGb, kLinkB}}, true,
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

}  // namespace

#include "linkfile/link_export.h"

#include "linkfile/export_text.h"
#include "linkfile/link_table.h"
#include "linkfile/rc4.h"
#include "support/folder_listing.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

namespace {

using namespace linkfile_testing;
using testing_support::folderEntries;
using testing_support::readFile;
using testing_support::TempDir;

// Enough rows for many write pieces: about 2 MB of lines.
LinkRows manyRows() {
    LinkRows rows;
    for (int i = 0; i < 20000; ++i)
        rows.emplace_back(i % 2 ? kNameGb : kOtherNameGb + std::to_string(i), i % 3 ? kLinkA : kLinkB);
    return rows;
}

std::string exportRows(const std::string& path, const LinkRows& rows, bool withNames,
                       const std::optional<std::string>& key) {
    auto exported = LinkExport::open(path, withNames, key, {});
    EXPECT_TRUE(exported);
    if (!exported) return {};
    for (const auto& [name, link] : rows) EXPECT_TRUE(exported->add(name, link));
    EXPECT_EQ(exported->linkCount(), rows.size());
    EXPECT_TRUE(exported->commit());
    return readFile(path);
}

TEST(LinkExport, WritesThePlainAndNamedTextPieceByPiece) {
    TempDir dir;
    const LinkRows rows = manyRows();
    const ResultTable table = makeLinkTable(rows);
    for (const bool withNames : {false, true}) {
        SCOPED_TRACE(withNames);
        const std::string written = exportRows((dir.path() / "links.txt").string(), rows, withNames, std::nullopt);
        EXPECT_EQ(written, buildExportText(table, withNames));
    }
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"links.txt"}));
}

TEST(LinkExport, NamesCannotBreakOrForgeLines) {
    TempDir dir;
    const std::string forged = "magnet:?xt=urn:btih:" + std::string(40, 'e');
    const LinkRows rows = {{"a\r\n" + forged, kLinkA}, {"caf\xE9", kLinkB}};
    const std::string written = exportRows((dir.path() / "links.txt").string(), rows, true, std::nullopt);
    EXPECT_EQ(written, "[a  " + forged + "]" + kLinkA + "\r\n[caf?]" + kLinkB + "\r\n");
}

TEST(LinkExport, EncryptsTheWholeFileWithOneKeystream) {
    TempDir dir;
    const LinkRows rows = manyRows();
    const std::string key = "\xc3\xdc\xc2\xeb";  // "密码" in GB18030
    const std::string written = exportRows((dir.path() / "links.txt").string(), rows, true, key);
    EXPECT_EQ(written, rc4Transform(buildExportText(makeLinkTable(rows), true), key));
}

TEST(LinkExport, NothingReplacesTheOldFileUntilTheCommit) {
    TempDir dir;
    const auto target = dir.write("links.txt", "old\r\n").string();
    {
        auto exported = LinkExport::open(target, false, std::nullopt, {});
        ASSERT_TRUE(exported);
        for (const auto& [name, link] : manyRows()) ASSERT_TRUE(exported->add(name, link));
        EXPECT_EQ(readFile(target), "old\r\n");
        exported->abandon();
        EXPECT_FALSE(exported->commit());
    }
    EXPECT_EQ(readFile(target), "old\r\n");
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"links.txt"}));

    const auto refused = LinkExport::open(dir.path().string(), false, std::nullopt, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, ExportError::cannotSave);
    EXPECT_EQ(refused.error().systemError, EISDIR);
}

TEST(Rc4Stream, PiecesGiveTheSameBytesAsTheWhole) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "piece " + std::to_string(i) + "\r\n";
    const std::string whole = rc4Transform(text, "key");
    Rc4Stream stream("key");
    std::string pieces = text;
    for (std::size_t at = 0, step = 1; at < pieces.size(); at += step, step = step * 3 % 97 + 1)
        stream.apply(pieces.data() + at, std::min(step, pieces.size() - at));
    EXPECT_EQ(pieces, whole);
}

}  // namespace

/*
 * Checks fullLinkOfRow, which rereads the torrent at a link row's path and builds the full magnet
 * link with name, length and trackers. It refuses with nullopt once the file holds another
 * torrent, holds no torrent or is gone.
 */
#include "convert/full_link.h"

#include "support/test_support.h"
#include "torrent/magnet_links.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using testing_support::TempDir;

namespace {

TEST(FullLinkOfRow, ReadsTheTorrentAgainAndRefusesWhenItIsGoneOrChanged) {
    TempDir dir;
    const std::string torrent =
        "d8:announce8:http://a13:announce-listll8:http://bel8:http://b8:http://cee"
        "4:infod6:lengthi9e4:name2:ab12:piece lengthi16384e6:pieces20:xxxxxxxxxxxxxxxxxxxxee";
    const std::string path = dir.write("t.torrent", torrent).string();
    const std::string hash = "5243f514dae0aa8988142bf7d30bff290f0f842e";  // by Python's hashlib
    ResultTables tables;
    appendConversionRows(tables, path, "ab", defaultMagnetLink(hash, ""));
    const auto link = fullLinkOfRow(tables.links, 0);
    ASSERT_TRUE(link);
    // announce-list tier by tier, "announce" ignored, the duplicate left out.
    EXPECT_EQ(*link, "magnet:?xt=urn:btih:" + hash + "&dn=ab&xl=9&tr=http%3A%2F%2Fb&tr=http%3A%2F%2Fc");

    // The same name but length 8 gives different info bytes and a different hash from the row's
    // link, so the row is refused.
    dir.write("t.torrent", "d4:infod6:lengthi8e4:name2:ab12:piece lengthi16384e6:pieces20:xxxxxxxxxxxxxxxxxxxxee");
    EXPECT_EQ(fullLinkOfRow(tables.links, 0), std::nullopt);  // another torrent now
    dir.write("t.torrent", "not a torrent");
    EXPECT_EQ(fullLinkOfRow(tables.links, 0), std::nullopt);
    std::filesystem::remove(path);
    EXPECT_EQ(fullLinkOfRow(tables.links, 0), std::nullopt);
}

}  // namespace

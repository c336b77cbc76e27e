/*
 * Checks two pieces of torrent loading. The first is how trackerUrls gathers tracker addresses
 * from a parsed bencoded root dictionary. The second is how each LoadError is worded, in Chinese
 * by loadReasonText and in English by describeLoadStatus. The tracker cases are written as raw
 * bencode entries, wrapped into a dictionary, parsed by BencodeDocument and compared with the
 * expected address list in order.
 */
#include "torrent/tracker_urls.h"
#include "torrent/load_reason.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Urls = std::vector<std::string>;

// Each case lists the expected addresses in their required order. The order is tier by tier, then
// entry by entry, with each address kept only at its first appearance; a bare announce counts only
// when announce-list yields no address.
TEST(TrackerUrls, AnnounceListTierByTierElseAnnounceEachOnce) {
    const struct {
        const char* what;
        std::string entries;  // top-level entries
        Urls urls;
    } cases[] = {
        {"announce alone", "8:announce8:http://a", {"http://a"}},
        {"announce-list hides announce",
         "8:announce8:http://a13:announce-listll8:http://bel8:http://cee",
         {"http://b", "http://c"}},
        {"tiers in order, entries in order", "13:announce-listll3:t1a3:t1bel3:t2aee", {"t1a", "t1b", "t2a"}},
        {"duplicates keep their first place", "13:announce-listll1:x1:yel1:y1:xe1:zee", {"x", "y", "z"}},
        {"duplicates within a tier and across tiers, bare or not",
         "13:announce-listll1:x1:x1:yel1:z1:ye1:x1:wl1:wee",
         {"x", "y", "z", "w"}},
        {"addresses that differ only in case are distinct", "13:announce-listll1:x1:Xee", {"x", "X"}},
        {"the first announce-list counts", "13:announce-listll1:aee13:announce-listll1:bee", {"a"}},
        {"addresses kept as written", "8:announce10:HTTP://A/%", {"HTTP://A/%"}},
        {"a tier written as a bare address", "13:announce-listl1:xl1:yee", {"x", "y"}},
        {"empty entries and non-strings left out", "13:announce-listll0:i1e1:xee", {"x"}},
        {"an announce-list without addresses hides nothing", "8:announce1:a13:announce-listlleee", {"a"}},
        {"no tracker", "7:comment1:c", {}},
        {"announce that is no string", "8:announcei1e", {}},
    };
    for (const auto& c : cases) {
        const std::string bytes = "d" + c.entries + "e";
        const BencodeDocument document(bytes);
        // Asserting the root kind first makes a malformed case fail as a parse problem rather than
        // as a wrong address list.
        ASSERT_TRUE(document.root().isDictionary()) << c.what;
        EXPECT_EQ(trackerUrls(document.root()), c.urls) << c.what;
    }
}

// Many addresses, each written twice or three times over the tiers: each comes once, at its first place.
TEST(TrackerUrls, ManyRepeatsKeepEachFirstPlace) {
    std::string tiers;
    Urls expected;
    for (int tier = 0; tier < 3; ++tier) {
        tiers += 'l';
        for (int i = 0; i < 20000; ++i) {
            // Tier 0 names 0..19999, tier 1 names them again backwards, tier 2 names 10000..29999.
            const int number = tier == 0 ? i : tier == 1 ? 19999 - i : 10000 + i;
            const std::string url = "http://t" + std::to_string(number) + "/a";
            tiers += std::to_string(url.size()) + ':' + url;
            // Tier 0 adds 0..19999 and tier 1 only repeats them. From tier 2 only 20000..29999 are
            // new, which gives 30000 expected addresses in first-seen order.
            if (tier == 0 || number >= 20000) expected.push_back(url);
        }
        tiers += 'e';
    }
    // The outer l holds the three tier lists; the last two e close announce-list and the root
    // dictionary.
    const std::string bytes = "d13:announce-listl" + tiers + "ee";
    const BencodeDocument document(bytes);
    ASSERT_TRUE(document.root().isDictionary());
    EXPECT_EQ(trackerUrls(document.root()), expected);
}

// The Chinese texts merge some errors, such as cannotOpen and notAFile, while the English texts
// keep every error distinct.
TEST(LoadReasons, OneTableForBothPrograms) {
    const struct {
        LoadError error;
        std::string chinese, english;
    } cases[] = {
        {LoadError::cannotOpen, "文件不存在或无法读取", "cannot open: No such file or directory"},
        {LoadError::notAFile, "文件不存在或无法读取", "not a file"},
        {LoadError::empty, "文件为空", "empty file"},
        {LoadError::tooLarge, "文件过大", "too large (over 64 MiB)"},
        {LoadError::notBencoded, "不是BT种子格式", "not bencoded"},
        {LoadError::notDictionary, "不是BT种子格式", "not a dictionary"},
        {LoadError::truncated, "文件不完整", "truncated"},
        {LoadError::noInfo, "缺少种子信息（info）", "no info dictionary"},
        {LoadError::tooManyValues, "值的数量过多", "too many values"},
        {LoadError::outOfMemory, "内存不足", "out of memory"},
        {LoadError::invalidPieceLength, "种子信息无效（piece length）", "invalid torrent: piece length"},
        {LoadError::invalidPieces, "种子信息无效（pieces）", "invalid torrent: pieces"},
        {LoadError::invalidLength, "种子信息无效（length）", "invalid torrent: length"},
        {LoadError::invalidFiles, "种子信息无效（files）", "invalid torrent: files"},
        {LoadError::invalidPath, "种子信息无效（path）", "invalid torrent: path"},
        {LoadError::invalidSymlinkPath, "种子信息无效（symlink path）", "invalid torrent: symlink path"},
        {LoadError::invalidFileTree, "种子信息无效（file tree）", "invalid torrent: file tree"},
        {LoadError::invalidPiecesRoot, "种子信息无效（pieces root）", "invalid torrent: pieces root"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(loadReasonText(c.error), c.chinese);
        // ENOENT is passed with every error, but only cannotOpen's English text includes the
        // system message for it.
        EXPECT_EQ(describeLoadStatus(LoadStatus{c.error, ENOENT}), c.english);
    }
    // LoadError::none has no reason text.
    EXPECT_EQ(loadReasonText(LoadError::none), "");
}

}  // namespace

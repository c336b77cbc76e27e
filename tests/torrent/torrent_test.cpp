/*
 * Tests the torrent loader end to end. Each test writes bencoded bytes to a temporary file and
 * reads them back through CTorrent::load, readTorrentFileInfo, loadTorrentFileInfo and
 * readTorrentFacts. Table-driven cases pin down which bytes the info hash covers, which inputs
 * fail with which LoadError, how announce URLs turn into the trackers string, which texts, numbers
 * and file lists are read, and how a creation date becomes an OLE date. Fixture helpers rewrite
 * the same t.torrent file for every case, so the cases run one after another against a single
 * path.
 */
#include "torrent/torrent.h"
#include "torrent/torrent_file_info.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace std::string_literals;
using testing_support::TempDir;

namespace {

// Hashes with CSHA1 directly, giving an expected info hash over exactly the bytes a case names,
// independent of the loader.
std::string sha1Hex(std::string_view bytes) {
    CSHA1 sha1;
    sha1.update(bytes.data(), bytes.size());
    sha1.final();
    return sha1.reportHash(0);
}

// A piece length of 16384 with one 20-byte pieces string is one piece, which is enough for any
// total up to 16384 bytes.
const std::string kPieces = "12:piece lengthi16384e6:pieces20:" + std::string(20, 'p');
// A single-file info dictionary of 5 bytes named hello, with its keys in sorted order.
const std::string kInfo = "d6:lengthi5e4:name5:hello" + kPieces + "e";

class TorrentTest : public ::testing::Test {
protected:
    // Overwrites t.torrent on every call and returns its path as a string.
    std::string write(const std::string& bytes) { return dir.write("t.torrent", bytes).string(); }
    // The tests dereference the result without a null check. UnreadableFilesGiveTheEmptyRecord
    // shows that even unreadable files give a record.
    std::unique_ptr<TorrentFileInfo> read(const std::string& bytes) { return readTorrentFileInfo(write(bytes)); }
    TempDir dir;
};

TEST_F(TorrentTest, InfoHashIsTheSha1OfTheInfoBytesAsWritten) {
    struct Case {
        const char* what;
        std::string file;
        std::string hashedBytes;
    };
    // The keys stay unsorted in the hashed bytes; the hash is over the bytes as written, not over
    // a re-sorted encoding.
    const std::string unsorted = "d4:name1:a" + kPieces + "6:lengthi1ee";
    // Repeated keys stay in the hashed bytes; the first of them counts (a length of -2 does not load).
    const std::string duplicate = "d6:lengthi1e6:lengthi-2e4:name1:a" + kPieces + "e";
    // Leading zeros in integers and in string-length prefixes are kept as written, and the hash
    // covers them unchanged.
    const std::string leadingZeros =
        "d6:lengthi01e4:name01:a12:piece lengthi016384e6:pieces020:" + std::string(20, 'p') + "e";
    const std::string other = "d6:lengthi7e4:name5:other" + kPieces + "e";
    // The trailing-bytes file uses the s suffix, so the embedded NUL and what follows it reach the
    // file. In every case the expected hash covers only the value of the first info key.
    const Case cases[] = {
        {"canonical", "d8:announce3:x/y4:info" + kInfo + "e", kInfo},
        {"keys out of order", "d4:info" + unsorted + "e", unsorted},
        {"duplicate key", "d4:info" + duplicate + "e", duplicate},
        {"leading zeros", "d4:info" + leadingZeros + "e", leadingZeros},
        {"top-level keys out of order", "d4:info" + kInfo + "1:ai1ee", kInfo},
        {"trailing bytes", "d4:info" + kInfo + "e\n\0junk"s, kInfo},
        // The first "info" counts, as clients read it, whatever follows.
        {"first of two info", "d4:info" + kInfo + "4:info" + other + "e", kInfo},
        {"first info, then a malformed one", "d4:info" + kInfo + "4:infod1:ai1eee", kInfo},
        {"first info, then one that is no dictionary", "d4:info" + kInfo + "4:infoi2ee", kInfo},
    };
    for (const Case& c : cases) {
        CTorrent torrent;
        // ASSERT stops the test at the first case that fails to load, before its hash is compared.
        ASSERT_TRUE(torrent.load(write(c.file))) << c.what;
        EXPECT_EQ(torrent.getInfoHash(InfoHashForm::hex), sha1Hex(c.hashedBytes)) << c.what;
    }
}

TEST_F(TorrentTest, RawInfoHashIsPercentEscaped) {
    CTorrent torrent;
    ASSERT_TRUE(torrent.load(write("d4:info" + kInfo + "e")));
    const std::string hex = torrent.getInfoHash(InfoHashForm::hex);
    std::string expected;
    // Builds the expected raw form from the hex. Each pair is parsed in base 16; letters, digits
    // and - . / _ are kept; every other byte becomes % and two uppercase hex digits, so 0xff
    // becomes %FF.
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const auto byte = static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        if (std::isalnum(byte) || byte == '-' || byte == '.' || byte == '/' || byte == '_')
            expected += static_cast<char>(byte);
        else
            expected += "%" + std::string(1, "0123456789ABCDEF"[byte >> 4]) + "0123456789ABCDEF"[byte & 15];
    }
    EXPECT_EQ(torrent.getInfoHash(InfoHashForm::raw), expected);
    // The direct call includes a space, 0xff and a trailing zero byte, which shows percentEscape
    // works from the explicit length and does not stop at a NUL.
    const std::uint8_t bytes[] = {'a', 'Z', '9', '-', '.', '/', '_', ' ', 0xff, 0x00};
    EXPECT_EQ(percentEscape(bytes, sizeof bytes), "aZ9-./_%20%FF%00");
}

TEST_F(TorrentTest, WhatIsNotATorrentDoesNotLoad) {
    // The table separates truncated, where the input ends while a dictionary is still open, from
    // notBencoded, where a value cannot be read where it stands (a string cut short, or a length
    // prefix past the end of the file). noInfo covers an info that is missing or is not a
    // dictionary. The last case shows that only the first info key is checked further.
    const struct {
        std::string bytes;
        LoadError error;
    } cases[] = {
        {"", LoadError::empty},
        {"just some text", LoadError::notBencoded},
        {"le", LoadError::notDictionary},
        {"4:spam", LoadError::notDictionary},
        {"i1e", LoadError::notDictionary},
        {"d4:info" + kInfo.substr(0, 60), LoadError::notBencoded},  // cut inside "pieces"
        {"d4:info" + kInfo, LoadError::truncated},                  // cut before the final 'e'
        {"d4:infod6:lengthi1e", LoadError::truncated},
        {"d4:info99999999999:x", LoadError::notBencoded},
        // Nothing for a link to name.
        {"d7:comment2:hie", LoadError::noInfo},
        {"d4:infoli1eee", LoadError::noInfo},
        {"d4:info3:abce", LoadError::noInfo},
        {"d4:infoi2e4:info" + kInfo + "e", LoadError::noInfo},  // the first "info" is the one read
        {"d4:infod1:ai1ee4:info" + kInfo + "e", LoadError::invalidPieceLength},
    };
    for (const auto& c : cases) {
        CTorrent torrent;
        EXPECT_FALSE(torrent.load(write(c.bytes))) << c.bytes;
        EXPECT_EQ(torrent.loadStatus().error, c.error) << c.bytes;
    }
    // The empty path only has to fail; the missing file must also report cannotOpen.
    CTorrent torrent;
    EXPECT_FALSE(torrent.load(""));
    EXPECT_FALSE(torrent.load((dir.path() / "missing.torrent").string()));
    EXPECT_EQ(torrent.loadStatus().error, LoadError::cannotOpen);
}

TEST_F(TorrentTest, Trackers) {
    // The cases show these rules. Each entry ends in ';' and the host is lowercased. A missing
    // port reads as 80. When an announce-list is present it supplies the entries in place of
    // announce. A flat list of strings is read like a list of tiers, and a non-string inside a
    // tier is skipped. Without announce, nothing is listed. The port keeps a leading minus sign
    // and stops at the first non-digit.
    const struct {
        std::string entries;  // top-level entries besides "info"
        std::string trackers;
    } cases[] = {
        {"8:announce15:HTTP://H:6969/A", "h:6969;"},
        {"8:announce17:http://h/announce", "h:80;"},
        {"8:announce13:http://h:6969", ""},  // no '/' after the port
        {"8:announce13:http://h:6969"
         "13:announce-listll13:http://h:6969ee",
         "h:6969;"},
        {"8:announce1:x13:announce-listll15:h:6969/announceee", "h:6969;"},
        {"8:announce1:x13:announce-listll21:udp://h:6969/announceee", "udp:0;"},
        {"8:announce1:x13:announce-listl22:http://A:6969/announce11:h2/announcee", "a:6969;h2:80;"},
        {"8:announce1:x13:announce-listll2:a/i1e2:b/el2:c/ee", "a:80;b:80;c:80;"},
        {"13:announce-listll9:http://h/ee", ""},
        {"8:announce23:http://h:99999999999/a/", "h:1215752191;"},  // wraps, no overflow
        {"8:announce16:http://h:-1x/a/b", "h:-1;"},
    };
    // Each case's entries come before the info key in a fresh top-level dictionary.
    for (const auto& c : cases) {
        auto info = read("d" + c.entries + "4:info" + kInfo + "e");
        EXPECT_EQ(info->trackers, c.trackers) << c.entries;
    }
}

TEST_F(TorrentTest, TextsNumbersAndFiles) {
    // The first file is 3 GiB, past 32 bits, and the two files together come to 3221225479 bytes.
    const std::string files =
        "5:filesl"
        "d6:lengthi3221225472e4:pathl1:a5:b.txtee"
        "d6:lengthi7e4:pathl1:ceee";
    // The s literal keeps the NUL inside the three-byte name; the loader is expected to report it
    // as a space. 80 bytes of pieces make four 20-byte hashes, which matches a 1 GiB piece length
    // over just over 3 GiB.
    auto info = read(
        "d7:comment2:hi10:created by4:tool13:creation datei0e"
        "4:infod" +
        files + "4:name3:m\0n12:piece lengthi1073741824e6:pieces80:"s + std::string(80, 'x') + "ee");
    EXPECT_EQ(info->comment, "hi");
    EXPECT_EQ(info->createdBy, "tool");
    EXPECT_EQ(info->name, "m n");
    EXPECT_EQ(info->pieceLength, 1073741824);
    EXPECT_EQ(info->pieceCount, 4);
    EXPECT_EQ(info->fileLengths, (std::vector<std::int64_t>{3221225472LL, 7}));
    // Each path part is prefixed with a backslash and the parts are joined in order.
    EXPECT_EQ(info->filePaths, (std::vector<std::string>{"\\a\\b.txt", "\\c"}));
    EXPECT_EQ(info->totalLength, 3221225479LL);
    // The v1 info hash is 40 lowercase hex characters.
    EXPECT_EQ(info->infoHash.size(), 40u);
    EXPECT_EQ(info->infoHash.find_first_not_of("0123456789abcdef"), std::string::npos);
}

// What BitTorrent clients require of an info dictionary (libtorrent refuses each case that fails
// here, tests/fixtures has one file per rule); the first of a repeated key counts.
TEST_F(TorrentTest, AnInfoDictionaryClientsRefuseIsNoTorrent) {
    const std::string p20 = std::string(20, 'p');
    const std::string pieces3 = "6:pieces60:" + std::string(60, 'p');  // 3 pieces: 32769 to 49152 bytes
    // A single 40000-byte file needs three 16384-byte pieces (40000 / 16384 ≈ 2.44), which matches
    // pieces3.
    const std::string one = "6:lengthi40000e4:name1:x12:piece lengthi16384e";
    // Wraps the given entries in a files list, then adds the name, the piece length and three
    // pieces.
    const auto files = [&](const std::string& entries) {
        return "5:filesl" + entries + "e4:name1:x12:piece lengthi16384e" + pieces3;
    };
    // One 40000-byte file at path a, so the three pieces fit.
    const std::string good = "d6:lengthi40000e4:pathl1:aee";
    // v2: one file of 5 bytes under "a", with a pieces root of 32 bytes.
    const std::string root = "11:pieces root32:" + std::string(32, 'r');
    // A file node is the dictionary stored under the empty key, holding the length and the pieces
    // root.
    const std::string leaf = "d0:d6:lengthi5e" + root + "ee";
    // Builds a v2 info from a file tree and meta version 2. The piece length defaults to 16384;
    // the cases show that 8192 and 49152 fail, so a v2 piece length must be at least 16 KiB and a
    // power of two.
    const auto v2 = [](const std::string& tree, const std::string& pieceLength = "16384") {
        return "9:file tree" + tree + "12:meta versioni2e4:name1:x12:piece lengthi" + pieceLength + "e";
    };
    // Each entry is placed inside the info dictionary. INT64_MAX plus one fails as invalidLength,
    // because the sum would not fit in 63 bits. In the hybrid cases the v1 pieces are still
    // counted against the files: 20 bytes is one piece where 40000 bytes needs three.
    const struct {
        const char* what;
        std::string entries;  // of the info dictionary
        LoadError error;      // none: it loads
    } cases[] = {
        {"one file", one + pieces3, LoadError::none},
        {"files, one empty, a path part empty", files(good + "d6:lengthi0e4:pathl1:b0:ee"), LoadError::none},
        {"files beside a length, which is then unread", "6:lengthi-1e" + files(good), LoadError::none},
        {"a files that is no list, which is then unread", "5:filesi1e" + one + pieces3, LoadError::none},
        {"a symlink with its path", files(good + "d4:attr1:l6:lengthi0e4:pathl1:le12:symlink pathl1:aee"),
         LoadError::none},
        {"a symlink path unread without attr l", files(good + "d6:lengthi0e4:pathl1:le12:symlink pathli1eee"),
         LoadError::none},
        {"piece length missing", "6:lengthi40000e4:name1:x" + pieces3, LoadError::invalidPieceLength},
        {"piece length zero", "6:lengthi40000e12:piece lengthi0e" + pieces3, LoadError::invalidPieceLength},
        {"piece length negative", "6:lengthi40000e12:piece lengthi-16384e" + pieces3, LoadError::invalidPieceLength},
        {"piece length a string", "6:lengthi40000e12:piece length5:16384" + pieces3, LoadError::invalidPieceLength},
        {"piece length repeated, the first zero", "6:lengthi40000e12:piece lengthi0e12:piece lengthi16384e" + pieces3,
         LoadError::invalidPieceLength},
        {"pieces missing", one, LoadError::invalidPieces},
        {"pieces a list", one + "6:piecesl20:" + p20 + "e", LoadError::invalidPieces},
        {"pieces not whole blocks", one + "6:pieces59:" + std::string(59, 'p'), LoadError::invalidPieces},
        {"too few pieces", one + "6:pieces40:" + std::string(40, 'p'), LoadError::invalidPieces},
        {"too many pieces", one + "6:pieces80:" + std::string(80, 'p'), LoadError::invalidPieces},
        {"length missing", "4:name1:x12:piece lengthi16384e" + pieces3, LoadError::invalidLength},
        {"length negative", "6:lengthi-1e12:piece lengthi16384e6:pieces0:", LoadError::invalidLength},
        {"length a string", "6:length5:4000012:piece lengthi16384e" + pieces3, LoadError::invalidLength},
        {"length zero", "6:lengthi0e12:piece lengthi16384e6:pieces0:", LoadError::invalidLength},
        {"every file empty",
         "5:filesld6:lengthi0e4:pathl1:aeee12:piece lengthi16384e6:pieces0:", LoadError::invalidLength},
        {"a file's length negative", files(good + "d6:lengthi-1e4:pathl1:bee"), LoadError::invalidLength},
        {"a file's length missing", files(good + "d4:pathl1:bee"), LoadError::invalidLength},
        {"a file's length a string", files(good + "d6:length1:14:pathl1:bee"), LoadError::invalidLength},
        {"lengths beyond 63 bits", files("d6:lengthi9223372036854775807e4:pathl1:aeed6:lengthi1e4:pathl1:bee"),
         LoadError::invalidLength},
        {"no files", files(""), LoadError::invalidFiles},
        {"a file that is no dictionary", files(good + "i1e"), LoadError::invalidFiles},
        {"a path missing", files(good + "d6:lengthi0ee"), LoadError::invalidPath},
        {"a path empty", files(good + "d6:lengthi0e4:pathlee"), LoadError::invalidPath},
        {"a path that is a string", files(good + "d6:lengthi0e4:path1:be"), LoadError::invalidPath},
        {"a path holding a number", files(good + "d6:lengthi0e4:pathli1eee"), LoadError::invalidPath},
        {"a path repeated, the first empty", files(good + "d6:lengthi0e4:pathle4:pathl1:bee"), LoadError::invalidPath},
        {"a symlink path holding a number", files(good + "d4:attr1:l6:lengthi0e4:pathl1:le12:symlink pathli1eee"),
         LoadError::invalidSymlinkPath},
        {"v2", v2("d1:a" + leaf + "e"), LoadError::none},
        {"v2 with an empty file and an empty folder", v2("d1:a" + leaf + "1:bd0:d6:lengthi0eee1:cdee"),
         LoadError::none},
        {"v2 piece length below 16 KiB", v2("d1:a" + leaf + "e", "8192"), LoadError::invalidPieceLength},
        {"v2 piece length no power of two", v2("d1:a" + leaf + "e", "49152"), LoadError::invalidPieceLength},
        {"v2 file tree missing", "12:meta versioni2e4:name1:x12:piece lengthi16384e", LoadError::invalidFileTree},
        {"v2 file tree a list", v2("le"), LoadError::invalidFileTree},
        {"v2 file tree empty", v2("de"), LoadError::invalidFileTree},
        {"v2 a node that is no dictionary", v2("d1:a" + leaf + "1:bi1ee"), LoadError::invalidFileTree},
        {"v2 a file beside other names", v2("d1:ad0:d6:lengthi5e" + root + "e1:b" + leaf + "ee"),
         LoadError::invalidFileTree},
        {"v2 a file at the top", v2(leaf), LoadError::invalidFileTree},
        {"v2 a file's length missing", v2("d1:ad0:d" + root + "eee"), LoadError::invalidLength},
        {"v2 a file's length negative", v2("d1:ad0:d6:lengthi-1eeee"), LoadError::invalidLength},
        {"v2 every file empty", v2("d1:ad0:d6:lengthi0eeee"), LoadError::invalidLength},
        {"v2 pieces root missing", v2("d1:ad0:d6:lengthi5eeee"), LoadError::invalidPiecesRoot},
        {"v2 pieces root of 20 bytes", v2("d1:ad0:d6:lengthi5e11:pieces root20:" + p20 + "eee"),
         LoadError::invalidPiecesRoot},
        {"v2 a name repeated, the first a sound file", v2("d1:a" + leaf + "1:ai1ee"), LoadError::none},
        // A hybrid needs both: v1 pieces for its files, and a sound file tree.
        {"hybrid", files(good) + "9:file treed1:a" + leaf + "e12:meta versioni2e", LoadError::none},
        {"hybrid with an empty file tree", files(good) + "9:file treede12:meta versioni2e", LoadError::invalidFileTree},
        {"hybrid with too few pieces",
         "5:filesl" + good + "e12:piece lengthi16384e6:pieces20:" + p20 + "9:file treed1:a" + leaf +
             "e12:meta versioni2e",
         LoadError::invalidPieces},
    };
    // load's bool must agree with whether the case expects no error, and loadStatus must carry the
    // expected code.
    for (const auto& c : cases) {
        const std::string path = write("d4:infod" + c.entries + "ee");
        CTorrent torrent;
        EXPECT_EQ(torrent.load(path), c.error == LoadError::none) << c.what;
        EXPECT_EQ(torrent.loadStatus().error, c.error) << c.what;
        // The facts both programs read many files at once for: the same answer.
        const auto facts = readTorrentFacts(path);
        EXPECT_EQ(facts ? LoadError::none : facts.error().code, c.error) << c.what;
    }
}

TEST_F(TorrentTest, PieceHashesAreCutInBlocksOfTwenty) {
    CTorrent torrent;
    // The pieces string is 60 bytes: 40 'a', then 'z', then 19 'b', so the third 20-byte block
    // starts with 'z'.
    ASSERT_TRUE(torrent.load(write("d4:infod6:lengthi40000e12:piece lengthi16384e6:pieces60:" + std::string(40, 'a') +
                                   "z" + std::string(19, 'b') + "ee")));
    std::vector<PieceHash> blocks;
    ASSERT_TRUE(torrent.getPieceHashes(blocks));
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[2][0], 'z');
    EXPECT_EQ(blocks[2][19], 'b');
    EXPECT_EQ(torrent.getPieceCount(), 3);
    // A v2-only torrent has none.
    ASSERT_TRUE(torrent.load(write("d4:infod9:file treed1:ad0:d6:lengthi5e11:pieces root32:" + std::string(32, 'r') +
                                   "eee12:meta versioni2e4:name1:a12:piece lengthi16384eee")));
    EXPECT_FALSE(torrent.getPieceHashes(blocks));
    EXPECT_EQ(torrent.getPieceCount(), 0);
}

TEST_F(TorrentTest, UnreadableFilesGiveTheEmptyRecord) {
    // None of these has a usable info dictionary, the last because it has no info key at all.
    // loadTorrentFileInfo must fail, while readTorrentFileInfo still returns a record with empty
    // texts and kEmptyOleDate.
    for (const std::string bytes : {"", "le", "plain text", "d7:comment1:c8:announce10:http://h/ae"}) {
        const std::string path = write(bytes);
        EXPECT_FALSE(loadTorrentFileInfo(path));
        auto info = readTorrentFileInfo(path);
        EXPECT_EQ(info->infoHash, "");
        EXPECT_EQ(info->name, "");
        EXPECT_EQ(info->creationDate, kEmptyOleDate);
        EXPECT_TRUE(info->filePaths.empty());
    }
    EXPECT_EQ(readTorrentFileInfo("")->creationDate, kEmptyOleDate);
}

TEST(CreationDate, LocalTimeAsOleDate) {
    TempDir dir;
    const auto withDate = [&](const std::string& date) {
        return readTorrentFileInfo(dir.write("d.torrent", "d" + date + "4:info" + kInfo + "e").string())->creationDate;
    };
    // Under UTC, 25569.0 is 1970-01-01 counted in days from 1899-12-30. A missing date, a
    // non-integer date and one past the calendar all read as that epoch, and 86400 seconds adds
    // exactly one day.
    ASSERT_EQ(setenv("TZ", "UTC", 1), 0);
    tzset();
    EXPECT_DOUBLE_EQ(withDate(""), 25569.0);
    EXPECT_DOUBLE_EQ(withDate("13:creation date3:abc"), 25569.0);
    EXPECT_DOUBLE_EQ(withDate("13:creation datei86400e"), 25570.0);
    EXPECT_DOUBLE_EQ(withDate("13:creation datei1700000000e"), 25569.0 + 1700000000.0 / 86400.0);
    EXPECT_DOUBLE_EQ(withDate("13:creation datei9223372036854775807e"), 25569.0);  // beyond the calendar
    // A POSIX TZ offset is written with the opposite sign, so CST-8 is UTC+8 and the epoch shows
    // as a third of a day later.
    ASSERT_EQ(setenv("TZ", "CST-8", 1), 0);                                        // eight hours east of UTC
    tzset();
    EXPECT_NEAR(withDate(""), 25569.0 + 8.0 / 24.0, 1e-9);
    // Sets TZ back to UTC so that later tests see UTC.
    ASSERT_EQ(setenv("TZ", "UTC", 1), 0);
    tzset();
}

TEST(CreationDate, OleDateFromParts) {
    // Day 0 is 1899-12-30. Before it, the time of day moves the value further from zero:
    // 1899-12-29 at 06:00 is -1 - 0.25 = -1.25.
    EXPECT_DOUBLE_EQ(*oleDateFromParts(1899, 12, 30, 0, 0, 0), 0.0);
    EXPECT_DOUBLE_EQ(*oleDateFromParts(1899, 12, 29, 6, 0, 0), -1.25);  // the time is taken away
    // 1 January of year 100 gives exactly kEmptyOleDate.
    EXPECT_DOUBLE_EQ(*oleDateFromParts(100, 1, 1, 0, 0, 0), kEmptyOleDate);
    // The leap day of 2000 at noon is accepted, while 1900-02-29 below is rejected because 1900 is
    // not a leap year.
    EXPECT_DOUBLE_EQ(*oleDateFromParts(2000, 2, 29, 12, 0, 0), 36585.5);
    // Each rejected set has one field out of range: year 10000, month 13, April 31, day 0, hour
    // 24, minute 60 or second 60.
    for (const auto& bad : std::vector<std::array<int, 6>>{{10000, 1, 1, 0, 0, 0},
                                                           {1900, 2, 29, 0, 0, 0},
                                                           {2001, 13, 1, 0, 0, 0},
                                                           {2001, 4, 31, 0, 0, 0},
                                                           {2001, 1, 0, 0, 0, 0},
                                                           {2001, 1, 1, 24, 0, 0},
                                                           {2001, 1, 1, 0, 60, 0},
                                                           {2001, 1, 1, 0, 0, 60}})
        EXPECT_FALSE(oleDateFromParts(bad[0], bad[1], bad[2], bad[3], bad[4], bad[5]).has_value());
}

}  // namespace

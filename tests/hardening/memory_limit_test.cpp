// Torrents of hostile shape at the size limit, converted by the real bt2magnet under an
// address-space limit (prlimit --as): each is converted or refused with a reason, never an abort,
// and the run goes on to the next file. Not under AddressSanitizer, which cannot run with its
// address space capped.

#include "hardening/child_process.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace hardening_testing;
using testing_support::kAbcdHash;
using testing_support::torrentBytes;

constexpr std::size_t kMiB = 1024 * 1024;

// A torrent of exactly 64 MiB, the largest read, whose info dictionary holds under "junk" a list
// of `item` repeated as often as fits.
std::string filledTorrent(const std::string& item) {
    const std::string head = "d4:infod4:junkl";
    const std::string tail = "e6:lengthi1e4:name4:test12:piece lengthi16384e6:pieces20:" + std::string(20, '\0') + "ee";
    const std::size_t room = 64 * kMiB - head.size() - tail.size();
    std::string bytes = head;
    bytes.reserve(64 * kMiB);
    for (std::size_t i = 0; i < room / item.size(); ++i) bytes += item;
    return bytes + tail;
}

struct LimitCase {
    const char* name;
    const char* item;  // what the junk list repeats
    const char* jobs;
    std::size_t limitMiB;  // the address-space limit
    const char* hash;      // the torrent's info hash (by libtorrent) when it converts
    const char* reason;    // else why it is refused
};

void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

class MemoryLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(MemoryLimit, ConvertsOrRefusesAndGoesOn) {
#ifdef BT2MAGNET_UNDER_ASAN
    GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
    const LimitCase& c = GetParam();
    testing_support::TempDir dir;
    const std::string big = dir.write("big.torrent", filledTorrent(c.item)).string();
    const std::string good = dir.write("good.torrent", torrentBytes("abcd")).string();

    const ProgramRun run = runProgram(
        {"/usr/bin/prlimit", "--as=" + std::to_string(c.limitMiB * kMiB), BT2MAGNET_CLI, "-j", c.jobs, big, good});
    const std::string goodLink = "magnet:?xt=urn:btih:" + std::string(kAbcdHash) + "\n";
    if (*c.hash) {
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "magnet:?xt=urn:btih:" + std::string(c.hash) + "\n" + goodLink);
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, goodLink);
        EXPECT_EQ(run.err,
                  "bt2magnet: " + big + ": " + c.reason + "\nbt2magnet: 1 of 2 inputs could not be converted\n");
    }
}

constexpr const char* kEmptyStrings = "1a95b8d839c5c4766aa6c806e019d9a36795795a";
constexpr const char* kEmptyLists = "c745f9b2a5c6a86092f3f2d75553a91464aea711";

INSTANTIATE_TEST_SUITE_P(Shapes, MemoryLimit,
                         testing::Values(
                             // 33 million values: 64 MiB of file and 128 MiB of index.
                             LimitCase{"EmptyStringsOneThread", "0:", "1", 512, kEmptyStrings, ""},
                             LimitCase{"EmptyStringsTwoThreads", "0:", "2", 512, kEmptyStrings, ""},
                             LimitCase{"EmptyListsOneThread", "le", "1", 512, kEmptyLists, ""},
                             // Room for the file but not for its index, then not even for the file.
                             LimitCase{"NoRoomForTheIndex", "0:", "1", 160, "", "out of memory"},
                             LimitCase{"NoRoomForTheFile", "0:", "1", 48, "", "out of memory"}),
                         [](const testing::TestParamInfo<LimitCase>& param) { return std::string(param.param.name); });

// Files whose bulk lies outside the info dictionary (here a 24 MiB string after it; in hybrid
// torrents the piece layers) are held whole while their info bytes wait for their hash: the
// limit on what waits counts whole files, so that under a limit with room for one such file (and
// its index) at a time, all of them convert.
TEST(ManyFiles, BigFilesWithSmallInfoDictionariesConvertOneAfterAnother) {
#ifdef BT2MAGNET_UNDER_ASAN
    GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
    testing_support::TempDir dir;
    const std::string junk(24 * kMiB, 'j');
    for (int i = 0; i < 6; ++i) {
        const std::string info = "d6:lengthi1e4:name2:b" + std::to_string(i) +
                                 "12:piece lengthi16384e6:pieces20:" + std::string(20, 'x') + "e";
        dir.write("big" + std::to_string(i) + ".torrent",
                  "d4:info" + info + "5:zjunk" + std::to_string(junk.size()) + ":" + junk + "e");
    }
    const ProgramRun free = runProgram({BT2MAGNET_CLI, "-j", "1", dir.path().string()});
    ASSERT_EQ(free.status, 0) << free.err;
    const ProgramRun limited = runProgram(
        {"/usr/bin/prlimit", "--as=" + std::to_string(160 * kMiB), BT2MAGNET_CLI, "-j", "1", dir.path().string()});
    EXPECT_EQ(limited.err, "");
    EXPECT_EQ(limited.status, 0);
    EXPECT_EQ(limited.out, free.out);
}

// Results wait for their turn without piling up: twelve torrents with 16 MiB names (192 MiB of
// names in all) convert under a limit with room for about one and a half of them, since no more
// files are read while the results waiting keep their names' worth.
TEST(ManyFiles, BigNamesWaitingForTheirTurnConvertOneAfterAnother) {
#ifdef BT2MAGNET_UNDER_ASAN
    GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
    testing_support::TempDir dir;
    for (int i = 0; i < 12; ++i) {
        const std::string name = std::to_string(i) + std::string(16 * kMiB - 2, 'n');
        dir.write("n" + std::to_string(i) + ".torrent",
                  "d4:infod6:lengthi1e4:name" + std::to_string(name.size()) + ":" + name +
                      "12:piece lengthi16384e6:pieces20:" + std::string(20, 'x') + "ee");
    }
    const ProgramRun free = runProgram({BT2MAGNET_CLI, "-j", "1", dir.path().string()});
    ASSERT_EQ(free.status, 0) << free.err;
    ASSERT_EQ(std::count(free.out.begin(), free.out.end(), '\n'), 12);
    const ProgramRun limited = runProgram(
        {"/usr/bin/prlimit", "--as=" + std::to_string(160 * kMiB), BT2MAGNET_CLI, "-j", "1", dir.path().string()});
    EXPECT_EQ(limited.err, "");
    EXPECT_EQ(limited.status, 0);
    EXPECT_EQ(limited.out, free.out);
}

// Memory the run itself needs, not one record (here the listing of a folder of 20,000 long names):
// without it the run ends with "out of memory", status 1, never an abort, and the export's
// temporary file goes with it.
TEST(ManyFiles, AFolderListingWithoutRoomEndsTheRunWithoutAnAbort) {
#ifdef BT2MAGNET_UNDER_ASAN
    GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
    testing_support::TempDir dir;
    const std::string torrent = torrentBytes("abcd");
    for (int i = 0; i < 20000; ++i)
        dir.write("many/" + std::to_string(i) + std::string(230, 'n') + ".torrent", torrent);
    std::filesystem::create_directory(dir.path() / "out");
    const ProgramRun run =
        runProgram({"/usr/bin/prlimit", "--as=" + std::to_string(14 * kMiB), BT2MAGNET_CLI, "-j", "1", "--export",
                    (dir.path() / "out/links.txt").string(), (dir.path() / "many").string()});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(run.err.ends_with("out of memory\n")) << run.err;
    EXPECT_EQ(run.err.find("terminate"), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "out"));
}

// A run of `good big good` under an address-space limit: with room, the three records come whole;
// without, the big one fails as out of memory and the good ones still come, whole and in order.
void expectBigRecordBetweenGoodOnes(const ProgramRun& run, bool room, const std::string& goodRecord,
                                    const std::string& bigRecord, const std::string& bigPath) {
    if (room) {
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string expected = goodRecord + bigRecord + goodRecord;
        // Compared by size and then whole: a 200 MiB difference is no use printed.
        EXPECT_EQ(run.out.size(), expected.size());
        EXPECT_TRUE(run.out == expected)
            << "first difference at "
            << std::mismatch(run.out.begin(), run.out.end(), expected.begin(), expected.end()).first - run.out.begin();
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, goodRecord + goodRecord);
        EXPECT_EQ(run.err,
                  "bt2magnet: " + bigPath + ": out of memory\nbt2magnet: 1 of 3 inputs could not be converted\n");
    }
}

// A torrent of 64 MiB whose name is control bytes (1 to 31, over and over), between two small
// ones, in every format: with room for the file, every record comes whole, the huge name written in
// pieces; without, the huge one fails as out of memory and the others still come, whole and in
// order. Never an abort, never part of a record.
struct FormatCase {
    const char* name;
    std::vector<std::string> options;
    // The huge record as it is printed, from its name and info hash.
    std::string (*record)(const std::string& path, const std::string& name, const std::string& hash);
    std::string (*goodRecord)(const std::string& path);
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

std::string hexEscaped(const std::string& name, const char* prefix) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : name) {
        if (c == '\t' || c == '\n' || c == '\r') {
            out += c == '\t' ? "\\t" : c == '\n' ? "\\n" : "\\r";
            continue;
        }
        out += prefix;
        out += kHex[static_cast<unsigned char>(c) >> 4];
        out += kHex[c & 15];
    }
    return out;
}

std::string percentEncoded(const std::string& name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : name) {
        out += '%';
        out += kHex[static_cast<unsigned char>(c) >> 4];
        out += kHex[c & 15];
    }
    return out;
}

std::string plainLink(const std::string& hash) { return "magnet:?xt=urn:btih:" + hash; }

std::string jsonRecord(const std::string& path, const std::string& escapedName, const std::string& hash) {
    return "{\"path\":\"" + path + "\",\"name\":\"" + escapedName + "\",\"info_hash\":\"" + hash + "\",\"magnet\":\"" +
           plainLink(hash) +
           "\",\"total_length\":1,\"file_count\":1,\"piece_length\":16384,\"private\":false,\"trackers\":[]}\n";
}

std::string fullLink(const std::string& encodedName, const std::string& hash) {
    return plainLink(hash) + "&dn=" + encodedName + "&xl=1";
}

class HugeName : public testing::TestWithParam<FormatCase> {};

TEST_P(HugeName, RecordsComeWholeOrFailAsOutOfMemory) {
#ifdef BT2MAGNET_UNDER_ASAN
    GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
    const FormatCase& c = GetParam();
    testing_support::TempDir dir;
    const std::string head = "d4:infod6:lengthi1e4:name";
    const std::string tail = "12:piece lengthi16384e6:pieces20:" + std::string(20, 'p') + "ee";
    std::string name(64 * kMiB - head.size() - tail.size() - 12, '\0');
    for (std::size_t i = 0; i < name.size(); ++i) name[i] = static_cast<char>(1 + i % 31);
    const std::string bytes = head + std::to_string(name.size()) + ":" + name + tail;
    ASSERT_LE(bytes.size(), 64 * kMiB);
    const std::string huge = dir.write("huge.torrent", bytes).string();
    const std::string good = dir.write("good.torrent", torrentBytes("abcd")).string();
    // The info hash of the huge torrent: what the program gives for it without a limit.
    const ProgramRun plain = runProgram({BT2MAGNET_CLI, huge});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::string hash = plain.out.substr(plain.out.find("btih:") + 5, 40);
    const std::string goodRecord = c.goodRecord(good);

    for (const std::size_t limitMiB : {std::size_t{512}, std::size_t{160}}) {
        std::vector<std::string> argv{"/usr/bin/prlimit", "--as=" + std::to_string(limitMiB * kMiB), BT2MAGNET_CLI,
                                      "-j", "1"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.insert(argv.end(), {good, huge, good});
        const ProgramRun run = runProgram(argv);
        SCOPED_TRACE("at " + std::to_string(limitMiB) + " MiB");
        expectBigRecordBetweenGoodOnes(run, limitMiB == 512, goodRecord, c.record(huge, name, hash), huge);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, HugeName,
    testing::Values(FormatCase{"Links",
                               {},
                               [](const std::string&, const std::string&, const std::string& hash) {
                                   return plainLink(hash) + "\n";
                               },
                               [](const std::string&) { return plainLink(kAbcdHash) + "\n"; }},
                    FormatCase{"Named",
                               {"--format", "named"},
                               [](const std::string&, const std::string& name, const std::string& hash) {
                                   return "[" + hexEscaped(name, "\\x") + "]" + plainLink(hash) + "\n";
                               },
                               [](const std::string&) { return "[abcd]" + plainLink(kAbcdHash) + "\n"; }},
                    FormatCase{"Tsv",
                               {"--format", "tsv"},
                               [](const std::string& path, const std::string& name, const std::string& hash) {
                                   return path + "\t" + hexEscaped(name, "\\x") + "\t" + plainLink(hash) + "\n";
                               },
                               [](const std::string& path) { return path + "\tabcd\t" + plainLink(kAbcdHash) + "\n"; }},
                    FormatCase{"Json",
                               {"--format", "json"},
                               [](const std::string& path, const std::string& name, const std::string& hash) {
                                   return jsonRecord(path, hexEscaped(name, "\\u00"), hash);
                               },
                               [](const std::string& path) { return jsonRecord(path, "abcd", kAbcdHash); }},
                    FormatCase{"FullLinks",
                               {"--full-links"},
                               [](const std::string&, const std::string& name, const std::string& hash) {
                                   return fullLink(percentEncoded(name), hash) + "\n";
                               },
                               [](const std::string&) { return fullLink("abcd", kAbcdHash) + "\n"; }}),
    [](const testing::TestParamInfo<FormatCase>& param) { return std::string(param.param.name); });

// json records of torrents whose bulk is metainfo outside the info dictionary, at one job under an
// address-space limit: converted whole with room for it (the comment, escaped in pieces, within
// 4 × the file's size + 32 MiB), and without room the big one fails as out of memory while the
// small ones around it still come, whole and in order.
struct MetainfoCase {
    const char* name;
    std::string (*bytes)();
    std::string (*shown)();  // the record from the trackers on, without its closing brace
    std::size_t (*roomMiB)(std::size_t fileSize);
    std::size_t tooLittleMiB;
};

void PrintTo(const MetainfoCase& c, std::ostream* out) { *out << c.name; }

const std::string kSmallInfo =
    "4:infod6:lengthi1e4:name4:test12:piece lengthi16384e6:pieces20:" + std::string(20, 'p') + "e";

// A comment of control bytes (1 to 31, over and over) filling a 64 MiB file.
std::string hugeComment() {
    std::string comment(64 * kMiB - 32 - kSmallInfo.size(), '\0');
    for (std::size_t i = 0; i < comment.size(); ++i) comment[i] = static_cast<char>(1 + i % 31);
    return comment;
}

std::string trackerUrl(std::size_t i) {
    const std::string number = std::to_string(1'000'000 + i).substr(1);
    return "http://tracker-" + number + ".example.org:6969/announce";
}

constexpr std::size_t kTrackers = 200'000;

class JsonMetainfo : public testing::TestWithParam<MetainfoCase> {};

TEST_P(JsonMetainfo, RecordsComeWholeOrFailAsOutOfMemory) {
#ifdef BT2MAGNET_UNDER_ASAN
    GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
    const MetainfoCase& c = GetParam();
    testing_support::TempDir dir;
    const std::string bytes = c.bytes();
    ASSERT_LE(bytes.size(), 64 * kMiB);
    const std::string big = dir.write("big.torrent", bytes).string();
    const std::string good = dir.write("good.torrent", torrentBytes("abcd")).string();
    const ProgramRun plain = runProgram({BT2MAGNET_CLI, big});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::string hash = plain.out.substr(plain.out.find("btih:") + 5, 40);
    const std::string goodRecord = jsonRecord(good, "abcd", kAbcdHash);
    std::string record = jsonRecord(big, "test", hash);
    record.erase(record.rfind(",\"trackers\":[]}\n"));
    record += c.shown() + "}\n";

    for (const std::size_t limitMiB : {c.roomMiB(bytes.size()), c.tooLittleMiB}) {
        const ProgramRun run = runProgram({"/usr/bin/prlimit", "--as=" + std::to_string(limitMiB * kMiB), BT2MAGNET_CLI,
                                           "-j", "1", "--format", "json", good, big, good});
        SCOPED_TRACE("at " + std::to_string(limitMiB) + " MiB");
        expectBigRecordBetweenGoodOnes(run, limitMiB != c.tooLittleMiB, goodRecord, record, big);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Metainfo, JsonMetainfo,
    testing::Values(MetainfoCase{
                        "HugeComment",
                        [] {
                            const std::string comment = hugeComment();
                            return "d7:comment" + std::to_string(comment.size()) + ":" + comment + kSmallInfo + "e";
                        },
                        [] { return ",\"trackers\":[],\"comment\":\"" + hexEscaped(hugeComment(), "\\u00") + "\""; },
                        [](std::size_t size) { return (4 * size + 32 * kMiB) / kMiB; }, 160},
                    // Each address once: the announce and the first tier repeat ones that come later.
                    MetainfoCase{"ManyTrackers",
                                 [] {
                                     std::string tiers =
                                         "l" + std::to_string(trackerUrl(0).size()) + ":" + trackerUrl(0) + "e";
                                     for (std::size_t i = 0; i < kTrackers; ++i)
                                         tiers +=
                                             "l" + std::to_string(trackerUrl(i).size()) + ":" + trackerUrl(i) + "e";
                                     return "d8:announce" + std::to_string(trackerUrl(1).size()) + ":" + trackerUrl(1) +
                                            "13:announce-listl" + tiers + "e" + kSmallInfo + "e";
                                 },
                                 [] {
                                     std::string shown = ",\"trackers\":[";
                                     for (std::size_t i = 0; i < kTrackers; ++i)
                                         shown += (i == 0 ? "\"" : ",\"") + trackerUrl(i) + "\"";
                                     return shown + "]";
                                 },
                                 // Room for the decoder's index and the addresses collected beside the file.
                                 [](std::size_t) -> std::size_t { return 128; }, 48}),
    [](const testing::TestParamInfo<MetainfoCase>& param) { return std::string(param.param.name); });

}  // namespace

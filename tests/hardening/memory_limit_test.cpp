// Torrents of hostile shape at the size limit, converted by the real bt2magnet under an
// address-space limit (prlimit --as): each is converted or refused with a reason, never an abort,
// and the run goes on to the next file. Not under AddressSanitizer, which cannot run with its
// address space capped.

#include "hardening/child_process.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define BT2MAGNET_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BT2MAGNET_UNDER_ASAN 1
#endif
#endif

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
        EXPECT_EQ(run.err, "bt2magnet: " + big + ": " + c.reason + "\n");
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

}  // namespace

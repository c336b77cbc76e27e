// Hostile and broken inputs named on the real bt2magnet's command line. Each case sets up one
// input, runs the program on it followed by a good torrent, and expects its exit status, the
// links printed (the good torrent's last: the run goes on) and its messages. A case that hangs is
// ended by the child time limit and fails; under the asan preset a leak fails it too (the
// sanitizer's report changes the exit status and stderr).

#include "convert/conversion.h"
#include "convert/fake_main_window.h"
#include "hardening/child_process.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace hardening_testing;
using testing_support::kAbcdHash;
using testing_support::TempDir;
using testing_support::torrentBytes;

std::string link(const std::string& hash) { return "magnet:?xt=urn:btih:" + hash + "\n"; }

// Info hashes by Python's hashlib: those of torrentBytes("x"), ("y") and ("z").
const std::string kX = "f8b4708cabcee64324dbff222c0aeb9c5746cff7";
const std::string kY = "9389db462fe25172fbd585aedc8ab9b546f9f918";
const std::string kZ = "f95b2fa26ee59b8f4988ef1b37e516a317fe1477";

// Writes 'd' (a bencoded value starts) and then 'l' bytes into a FIFO until it is killed.
class EndlessFifoWriter {
public:
    explicit EndlessFifoWriter(const std::string& fifo) {
        // Opened before the reader comes, so that the reader finds a writer and never an end.
        const int fd = ::open(fifo.c_str(), O_RDWR);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::alarm(kChildTimeLimitSeconds);
            std::string chunk(65536, 'l');
            chunk[0] = 'd';
            while (::write(fd, chunk.data(), chunk.size()) > 0) chunk[0] = 'l';
            ::_exit(0);
        }
        ::close(fd);
    }
    ~EndlessFifoWriter() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    EndlessFifoWriter(const EndlessFifoWriter&) = delete;
    EndlessFifoWriter& operator=(const EndlessFifoWriter&) = delete;

private:
    pid_t pid_;
};

// What one case sets up; inputs go below in/, the good torrent beside it.
struct Scene {
    ~Scene() {
        if (tearDown) tearDown();
    }
    TempDir dir;
    fs::path in = dir.path() / "in";
    std::unique_ptr<EndlessFifoWriter> writer;
    std::string locked;              // a path that only root may read, when the case has one
    std::function<void()> tearDown;  // runs before the folder is removed
};

// Makes a case's input and gives the argument that names it.
using Input = std::function<std::string(Scene&)>;

struct BadInputCase {
    const char* name;
    Input input;
    int status;
    std::string out;  // printed for the input, before the good torrent's link
    std::string err;  // "{input}" stands for the argument
    Privilege privilege = Privilege::asIs;
};

void PrintTo(const BadInputCase& c, std::ostream* out) { *out << c.name; }

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The run's inputs are the case's and the good torrent: the summary counts one failure of two.
std::string notTorrent(const std::string& reason) {
    return "bt2magnet: {input}: " + reason + "\nbt2magnet: 1 of 2 inputs could not be converted\n";
}

Input file(std::string bytes) {
    return [bytes](Scene& scene) { return scene.dir.write("in/x.torrent", bytes).string(); };
}

std::string nested(std::size_t depth) { return std::string(depth, 'l') + std::string(depth, 'e'); }

// A torrent whose info dictionary is `info` (without its 'd' and 'e').
std::string torrentWithInfo(const std::string& info) { return "d4:infod" + info + "ee"; }

// The info dictionary of torrentBytes(name), as written there.
std::string infoOf(const std::string& name) {
    const std::string bytes = torrentBytes(name);
    return bytes.substr(7, bytes.size() - 8);
}

// Lists nested 500 deep, one after another for 24 MiB: more values than the decoder indexes for
// a file of that size (nearly one per byte).
std::string denselyNestedLists(Scene& scene) {
    const std::string chain = nested(500);
    std::string bytes = "l";
    while (bytes.size() < (std::size_t{24} << 20)) bytes += chain;
    return scene.dir.write("in/x.torrent", bytes + "e").string();
}

std::string sparseFile(Scene& scene) {
    const fs::path path = scene.dir.write("in/x.torrent", "d");
    fs::resize_file(path, std::uintmax_t{4} << 30);
    return path.string();
}

std::string fifo(Scene& scene) {
    fs::create_directories(scene.in);
    const fs::path path = scene.in / "x.torrent";
    if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    return path.string();
}

std::string endlessFifo(Scene& scene) {
    const std::string path = fifo(scene);
    scene.writer = std::make_unique<EndlessFifoWriter>(path);
    return path;
}

std::string folderNamedLikeATorrent(Scene& scene) {
    scene.dir.write("in/x.torrent/inner.torrent", torrentBytes("x"));
    return (scene.in / "x.torrent").string();
}

std::string unreadableFile(Scene& scene) {
    const fs::path path = scene.dir.write("in/x.torrent", torrentBytes("x"));
    fs::permissions(path, fs::perms::none);
    scene.locked = path.string();
    return path.string();
}

// a/ and b/ and c/ with a torrent each; a/up leads back to the top, b/to-c and c/to-b into each other.
std::string treeWithTwoLinkLoops(Scene& scene) {
    scene.dir.write("in/a/x.torrent", torrentBytes("x"));
    scene.dir.write("in/b/y.torrent", torrentBytes("y"));
    scene.dir.write("in/c/z.torrent", torrentBytes("z"));
    fs::create_directory_symlink("..", scene.in / "a" / "up");
    fs::create_directory_symlink("../c", scene.in / "b" / "to-c");
    fs::create_directory_symlink("../b", scene.in / "c" / "to-b");
    return scene.in.string();
}

std::string treeWithAnUnreadableFolder(Scene& scene) {
    scene.dir.write("in/locked/y.torrent", torrentBytes("y"));
    scene.dir.write("in/open/x.torrent", torrentBytes("x"));
    fs::permissions(scene.in / "locked", fs::perms::none);
    scene.locked = (scene.in / "locked").string();
    return scene.in.string();
}

std::string treeFifteenHundredLevelsDeep(Scene& scene) {
    auto levels = std::make_shared<std::vector<fs::path>>();
    fs::path level = scene.in;
    fs::create_directory(level);
    for (int i = 0; i < 1500; ++i) {
        levels->push_back(level /= "d");
        if (::mkdir(level.c_str(), 0700) != 0) throw std::runtime_error("mkdir failed");
    }
    const fs::path bottom = level / "x.torrent";
    std::ofstream(bottom, std::ios::binary) << torrentBytes("x");
    // Taken down from the bottom: a recursive removal would hold a handle per level.
    scene.tearDown = [levels, bottom] {
        fs::remove(bottom);
        for (auto it = levels->rbegin(); it != levels->rend(); ++it) fs::remove(*it);
    };
    return scene.in.string();
}

class BadInput : public testing::TestWithParam<BadInputCase> {};

TEST_P(BadInput, EndsWithItsOutcomeAndTheRunGoesOn) {
    const BadInputCase& c = GetParam();
    Scene scene;
    const std::string input = c.input(scene);
    if (c.privilege == Privilege::permissionsApply && !permissionsApplyTo(scene.locked))
        GTEST_SKIP() << "file permissions cannot be made to apply to this user";
    const std::string good = scene.dir.write("good.torrent", torrentBytes("abcd")).string();

    const ProgramRun run = runProgram({BT2MAGNET_CLI, input, good}, c.privilege);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out + link(kAbcdHash));
    EXPECT_EQ(run.err, replaced(c.err, "{input}", input));
}

std::string caseName(const testing::TestParamInfo<BadInputCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Decoder, BadInput,
    testing::Values(
        BadInputCase{"OneMillionLThenOneMillionE", file(nested(1000000)), 1, "", notTorrent("not bencoded")},
        BadInputCase{"Depth10000", file(nested(10000)), 1, "", notTorrent("not bencoded")},
        BadInputCase{"Depth512TheDeepestTaken", file(nested(512)), 1, "", notTorrent("not a dictionary")},
        BadInputCase{"Depth513", file(nested(513)), 1, "", notTorrent("not bencoded")},
        BadInputCase{"DenselyNestedListsOf24MiB", denselyNestedLists, 1, "", notTorrent("too many values")},
        BadInputCase{"Digits55", file("55"), 1, "", notTorrent("not bencoded")},
        BadInputCase{"LoneL", file("l"), 1, "", notTorrent("not a dictionary")},
        BadInputCase{"ListCutInAString", file("l2:..0"), 1, "", notTorrent("not bencoded")},
        BadInputCase{"DictionaryCutInNestedLists", file("d1:xllli"), 1, "", notTorrent("not bencoded")},
        BadInputCase{"TorrentCutAfterAValue", file("d4:infod4:name1:a"), 1, "", notTorrent("truncated")},
        BadInputCase{"Count4294967295", file("4294967295:"), 1, "", notTorrent("not bencoded")},
        BadInputCase{"IntegerPast64Bits", file("i184467440737095516154e"), 1, "", notTorrent("not bencoded")},
        BadInputCase{"StringCountPastTheEnd", file(torrentWithInfo("4:name999:abc")), 1, "",
                     notTorrent("not bencoded")}),
    caseName);

// Info dictionaries that BitTorrent clients refuse to load: no link for them, the key at fault
// named. Where "info" is repeated the first counts, as clients read it.
const std::string kP20 = "6:pieces20:" + std::string(20, 'p');
const std::string kRoot = "11:pieces root32:" + std::string(32, 'r');
std::string filesThen(const std::string& entry) {
    return "5:filesld6:lengthi1e4:pathl1:aee" + entry + "e4:name1:x12:piece lengthi16384e" + kP20;
}
std::string v2Only(const std::string& tree, const std::string& pieceLength = "16384") {
    return "9:file tree" + tree + "12:meta versioni2e4:name1:x12:piece lengthi" + pieceLength + "e";
}

INSTANTIATE_TEST_SUITE_P(
    Structure, BadInput,
    testing::Values(
        BadInputCase{"TwoInfoTheFirstCounts", file("d4:info" + infoOf("x") + "4:info" + infoOf("y") + "e"), 0, link(kX),
                     ""},
        BadInputCase{"TwoInfoTheFirstCountsWhicheverComesFirst",
                     file("d4:info" + infoOf("y") + "4:info" + infoOf("x") + "e"), 0, link(kY), ""},
        BadInputCase{"TwoInfoTheFirstNoDictionary", file("d4:infoi1e4:info" + infoOf("x") + "e"), 1, "",
                     notTorrent("no info dictionary")},
        BadInputCase{"TwoInfoTheFirstMalformed", file("d4:infod4:name1:xe4:info" + infoOf("x") + "e"), 1, "",
                     notTorrent("invalid torrent: piece length")},
        BadInputCase{"PieceLengthMissing", file(torrentWithInfo("6:lengthi1e4:name1:a" + kP20)), 1, "",
                     notTorrent("invalid torrent: piece length")},
        BadInputCase{"PieceLengthZero", file(torrentWithInfo("6:lengthi1e12:piece lengthi0e" + kP20)), 1, "",
                     notTorrent("invalid torrent: piece length")},
        BadInputCase{"PieceLengthNegative", file(torrentWithInfo("6:lengthi1e12:piece lengthi-1e" + kP20)), 1, "",
                     notTorrent("invalid torrent: piece length")},
        BadInputCase{"PiecesOfThreeBytes",
                     file(torrentWithInfo("6:lengthi1e4:name1:a12:piece lengthi16384e6:pieces3:abc")), 1, "",
                     notTorrent("invalid torrent: pieces")},
        BadInputCase{"PiecesForTwoWhereOneIsNeeded",
                     file(torrentWithInfo("6:lengthi1e12:piece lengthi16384e6:pieces40:" + std::string(40, 'p'))), 1,
                     "", notTorrent("invalid torrent: pieces")},
        BadInputCase{"PiecesMissing", file(torrentWithInfo("6:lengthi1e12:piece lengthi16384e")), 1, "",
                     notTorrent("invalid torrent: pieces")},
        BadInputCase{"LengthNegative", file(torrentWithInfo("6:lengthi-1e12:piece lengthi16384e6:pieces0:")), 1, "",
                     notTorrent("invalid torrent: length")},
        BadInputCase{"LengthZero", file(torrentWithInfo("6:lengthi0e12:piece lengthi16384e6:pieces0:")), 1, "",
                     notTorrent("invalid torrent: length")},
        BadInputCase{"NeitherLengthNorFiles", file(torrentWithInfo("4:name1:a12:piece lengthi16384e" + kP20)), 1, "",
                     notTorrent("invalid torrent: length")},
        BadInputCase{"FilesEmpty", file(torrentWithInfo("5:filesle12:piece lengthi16384e" + kP20)), 1, "",
                     notTorrent("invalid torrent: files")},
        BadInputCase{"FileNoDictionary", file(torrentWithInfo(filesThen("i1e"))), 1, "",
                     notTorrent("invalid torrent: files")},
        BadInputCase{"FileLengthNegative", file(torrentWithInfo(filesThen("d6:lengthi-1e4:pathl1:bee"))), 1, "",
                     notTorrent("invalid torrent: length")},
        BadInputCase{"PathMissing", file(torrentWithInfo(filesThen("d6:lengthi1ee"))), 1, "",
                     notTorrent("invalid torrent: path")},
        BadInputCase{"PathEmpty", file(torrentWithInfo(filesThen("d6:lengthi1e4:pathlee"))), 1, "",
                     notTorrent("invalid torrent: path")},
        BadInputCase{"PathHoldsANumber", file(torrentWithInfo(filesThen("d6:lengthi1e4:pathli1eee"))), 1, "",
                     notTorrent("invalid torrent: path")},
        BadInputCase{"SymlinkPathHoldsANumber",
                     file(torrentWithInfo(filesThen("d4:attr1:l6:lengthi0e4:pathl1:le12:symlink pathli1eee"))), 1, "",
                     notTorrent("invalid torrent: symlink path")},
        BadInputCase{"V2PieceLengthBelow16KiB",
                     file(torrentWithInfo(v2Only("d1:ad0:d6:lengthi1e" + kRoot + "eee", "8192"))), 1, "",
                     notTorrent("invalid torrent: piece length")},
        BadInputCase{"V2FileTreeEmpty", file(torrentWithInfo(v2Only("de"))), 1, "",
                     notTorrent("invalid torrent: file tree")},
        BadInputCase{"V2PiecesRootMissing", file(torrentWithInfo(v2Only("d1:ad0:d6:lengthi1eeee"))), 1, "",
                     notTorrent("invalid torrent: pieces root")}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    Files, BadInput,
    testing::Values(BadInputCase{"SparseFileOf4GiB", sparseFile, 1, "", notTorrent("too large (over 64 MiB)")},
                    // A device is never read; a pipe that never ends is, up to the limit.
                    BadInputCase{"DevZero", [](Scene&) { return std::string("/dev/zero"); }, 1, "",
                                 notTorrent("not a regular file")},
                    BadInputCase{"FifoWithoutWriter", fifo, 1, "", notTorrent("empty file")},
                    BadInputCase{"FifoThatNeverEnds", endlessFifo, 1, "", notTorrent("too large (over 64 MiB)")},
                    // A folder named on the command line is walked, whatever its name.
                    BadInputCase{"FolderNamedXTorrent", folderNamedLikeATorrent, 0, link(kX), ""},
                    BadInputCase{"FileWithoutReadPermission", unreadableFile, 1, "",
                                 notTorrent("cannot open: Permission denied"), Privilege::permissionsApply}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    Walks, BadInput,
    testing::Values(BadInputCase{"TwoSymbolicLinkLoops", treeWithTwoLinkLoops, 0, link(kX) + link(kY) + link(kZ), ""},
                    BadInputCase{"UnreadableFolder", treeWithAnUnreadableFolder, 1, link(kX),
                                 "bt2magnet: {input}/locked/: cannot read folder: Permission denied\n"
                                 "bt2magnet: 1 of 3 inputs could not be converted\n",
                                 Privilege::permissionsApply},
                    BadInputCase{"FifteenHundredLevels", treeFifteenHundredLevelsDeep, 0, link(kX), ""}),
    caseName);

// The desktop's folder conversion passes over an unreadable folder without a message.
TEST(UnreadableFolder, TheDesktopSaysNothingAndConvertsTheRest) {
    Scene scene;
    const std::string root = treeWithAnUnreadableFolder(scene);
    if (!permissionsApplyTo(scene.locked)) GTEST_SKIP() << "file permissions cannot be made to apply to this user";
    const std::string report = runInChild([&] {
        if (!dropPermissionOverride()) return std::string("cannot drop the permission override");
        convert_testing::FakeMainWindow window;
        window.folderBrowser.answers = {root};
        convertTorrentFolder(window.context);
        std::string seen;
        for (const std::string& row : window.sourceRows()) seen += "row " + row + "\n";
        for (const std::string& call : window.log)
            if (call.starts_with("message: ")) seen += call.find("locked") == std::string::npos ? "message\n" : call;
        return seen;
    });
    // One message before the search and one at its end; neither names the locked folder.
    EXPECT_EQ(report, "row " + root + "/open/x.torrent\nmessage\nmessage\n");
}

}  // namespace

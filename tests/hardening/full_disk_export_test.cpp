// Exports to a disk that runs full: a 64 KiB tmpfs, mounted in a private mount namespace of a
// child process so that nothing of it reaches the host (needs root; skipped otherwise). A failed
// export must say so, keep the old link file byte for byte and leave no temporary file; an export
// that fits shows that the disk works and the failures come from the space alone.
//
// Both exports hand the whole text to one write call, which the kernel carries out in part before
// the disk is full; "part-way" cases fill the disk first, so that the write fails after its first
// page instead of after most of the disk.

#include "hardening/child_process.h"
#include "linkfile/link_commands.h"
#include "linkfile/link_table.h"
#include "support/fake_ports.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace hardening_testing;
using namespace linkfile_testing;
using namespace fakes;
using testing_support::readFile;
using testing_support::TempDir;

constexpr std::size_t kNameLength = 1000;
constexpr std::size_t kLineLength = 1 + kNameLength + 1 + 60 + 2;  // "[name]link" CR LF
const std::string kOldFile = "old links\r\n";

struct FullDiskCase {
    const char* name;
    bool desktop;             // the desktop's exportAllLinks, else the command line's --export
    std::size_t fillerBytes;  // written to the disk before the export
    std::size_t links;        // lines of kLineLength bytes
    bool fits;
};

void PrintTo(const FullDiskCase& c, std::ostream* out) { *out << c.name; }

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

void writeBytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Runs the export on the disk and tells what came of it.
std::string exportOnDisk(const FullDiskCase& c, const fs::path& disk, const std::string& torrent) {
    const std::string target = (disk / "links.txt").string();
    writeBytes(target, kOldFile);
    if (c.fillerBytes > 0) writeBytes(disk / "filler", std::string(c.fillerBytes, 'f'));

    std::string seen;
    if (c.desktop) {
        const ResultTable table = makeLinkTable(LinkRows(c.links, {std::string(kNameLength, 'n'), kLinkA}));
        FakeClipboard clipboard;
        FakeMessages messages;
        FakeFileDialog saveDialog;
        FakeCheckBox namesBox, encryptBox;
        FakeEditBox passwordBox;
        namesBox.checked = true;
        saveDialog.answers.push_back(target);
        exportAllLinks(
            {table, [] { return 0; }, clipboard, messages, saveDialog, namesBox, encryptBox, passwordBox, {}, {}});
        for (const Message& message : messages.shown)
            seen += "message " + message.text + " | " + message.caption + "\n";
    } else {
        std::vector<std::string> argv = {BT2MAGNET_CLI, "--export", target, "--names"};
        argv.insert(argv.end(), c.links, torrent);
        const ProgramRun run = runProgram(argv);
        seen += "status " + std::to_string(run.status) + ", out '" + run.out + "', err '" + run.err + "'\n";
    }
    const std::string now = readFile(target);
    seen += now == kOldFile ? "old file kept\n" : "file of " + std::to_string(now.size()) + " bytes\n";
    std::set<std::string> entries;
    for (const auto& entry : fs::directory_iterator(disk)) entries.insert(entry.path().filename().string());
    seen += "entries:";
    for (const std::string& entry : entries) seen += " " + entry;
    return replaced(seen + "\n", disk.string(), "{disk}");
}

std::string expectedOutcome(const FullDiskCase& c) {
    const std::string target = "{disk}/links.txt";
    std::string expected;
    if (c.desktop)
        expected =
            "message " + std::string(c.fits ? "磁力链接成功保存到文件\r\n" : "保存失败！\r\n") + target + " | 信息：\n";
    else if (c.fits)
        expected =
            "status 0, out '', err 'bt2magnet: saved " + std::to_string(c.links) + " links to " + target + "\n'\n";
    else
        expected = "status 1, out '', err 'bt2magnet: cannot save " + target + ": No space left on device\n'\n";
    expected += c.fits ? "file of " + std::to_string(c.links * kLineLength) + " bytes\n" : "old file kept\n";
    return expected + (c.fillerBytes > 0 ? "entries: filler links.txt\n" : "entries: links.txt\n");
}

class FullDisk : public testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDisk, AFailedExportSaysSoAndLeavesTheOldFileAlone) {
    const FullDiskCase& c = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    TempDir dir;
    const fs::path disk = dir.path() / "disk";
    fs::create_directory(disk);
    const std::string torrent =
        dir.write("long-name.torrent", testing_support::torrentBytes(std::string(kNameLength, 'n'))).string();

    const std::string outcome = runInChild([&] {
        const auto cannot = [](const char* what) { return "skip: " + std::string(what) + ": " + std::strerror(errno); };
        if (::unshare(CLONE_NEWNS) != 0) return cannot("unshare");
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return cannot("private mounts");
        if (::mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) return cannot("mount");
        return exportOnDisk(c, disk, torrent);
    });
    if (outcome.starts_with("skip: ")) GTEST_SKIP() << outcome.substr(6);
    EXPECT_EQ(outcome, expectedOutcome(c));
}

std::string caseName(const testing::TestParamInfo<FullDiskCase>& info) { return info.param.name; }

constexpr std::size_t kFiller = 56 * 1024;  // with the old file's page, all but one page of the disk

INSTANTIATE_TEST_SUITE_P(Export, FullDisk,
                         testing::Values(FullDiskCase{"CommandLineLargerThanTheDisk", false, 0, 100, false},
                                         FullDiskCase{"DesktopLargerThanTheDisk", true, 0, 100, false},
                                         FullDiskCase{"CommandLineRunsFullPartWay", false, kFiller, 10, false},
                                         FullDiskCase{"DesktopRunsFullPartWay", true, kFiller, 10, false},
                                         FullDiskCase{"CommandLineFits", false, 0, 10, true},
                                         FullDiskCase{"DesktopFits", true, 0, 10, true}),
                         caseName);

}  // namespace

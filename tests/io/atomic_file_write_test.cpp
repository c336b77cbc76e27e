#include "io/atomic_file_write.h"

#include "support/folder_listing.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using namespace testing_support;
using testing_support::readFile;
using testing_support::TempDir;
namespace fs = std::filesystem;

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
    ~UmaskScope() { ::umask(old_); }

private:
    mode_t old_;
};

TEST(WriteFileAtomically, CreatesANewFileWithTheUmaskAppliedAndNothingElse) {
    TempDir dir;
    const UmaskScope mask(027);
    const fs::path target = dir.path() / "links.txt";
    ASSERT_TRUE(writeFileAtomically(target.string(), std::string("a\0b\r\n", 5)));
    EXPECT_EQ(readFile(target), std::string("a\0b\r\n", 5));
    EXPECT_EQ(modeOf(target), 0640u);
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"links.txt"}));
}

TEST(WriteFileAtomically, ReplacesAnExistingFileWholeAndKeepsItsMode) {
    TempDir dir;
    const fs::path target = dir.write("links.txt", std::string(5000, 'o'));
    ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
    ASSERT_TRUE(writeFileAtomically(target.string(), "short\r\n"));
    EXPECT_EQ(readFile(target), "short\r\n");
    EXPECT_EQ(modeOf(target), 0604u);
    ASSERT_TRUE(writeFileAtomically(target.string(), ""));
    EXPECT_EQ(readFile(target), "");
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"links.txt"}));
}

TEST(WriteFileAtomically, ReplacesTheFileASymbolicLinkNames) {
    TempDir dir;
    const fs::path target = dir.write("real.txt", "old");
    fs::create_symlink("real.txt", dir.path() / "link.txt");
    ASSERT_TRUE(writeFileAtomically((dir.path() / "link.txt").string(), "new"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.txt"));
    EXPECT_EQ(readFile(target), "new");
}

TEST(WriteFileAtomically, WorksWithAPathRelativeToTheCurrentFolder) {
    TempDir dir;
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    const bool written = writeFileAtomically("here.txt", "x").ok();
    fs::current_path(before);
    ASSERT_TRUE(written);
    EXPECT_EQ(readFile(dir.path() / "here.txt"), "x");
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"here.txt"}));
}

TEST(WriteFileAtomically, FailsWithoutLeavingAnythingBehind) {
    TempDir dir;
    dir.write("plain", "keep me");
    fs::create_directory(dir.path() / "folder");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    const std::set<std::string> before = folderEntries(dir.path());
    struct Case {
        std::string path;
        int error;
    };
    const Case cases[] = {
        {"", ENOENT},
        {(dir.path() / "plain" / "links.txt").string(), ENOTDIR},
        {(dir.path() / "missing" / "links.txt").string(), ENOENT},
        {(dir.path() / "folder").string(), EISDIR},
        {(dir.path() / "fifo").string(), EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto written = writeFileAtomically(c.path, "bytes");
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().systemError, c.error);
    }
    EXPECT_EQ(folderEntries(dir.path()), before);
    EXPECT_EQ(readFile(dir.path() / "plain"), "keep me");
    EXPECT_TRUE(fs::is_empty(dir.path() / "folder"));
}

// Runs in a child process: writes under a 100-byte file-size limit, exits 0 when that failed as it should.
[[noreturn]] void writePastFileSizeLimit(const std::string& path) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const auto written = writeFileAtomically(path, std::string(1000, 'n'));
    std::_Exit(!written && written.error().systemError == EFBIG ? 0 : 1);
}

TEST(WriteFileAtomically, AFailedWriteKeepsTheOldFileByteForByte) {
    TempDir dir;
    const fs::path target = dir.write("links.txt", "old links\r\n");
    EXPECT_EXIT(writePastFileSizeLimit(target.string()), testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile(target), "old links\r\n");
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"links.txt"}));
}

TEST(AtomicFileWriter, WritesInPiecesAndShowsNothingBeforeTheCommit) {
    TempDir dir;
    const fs::path target = dir.write("links.txt", "old\r\n");
    auto writer = AtomicFileWriter::open(target.string());
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->write("first\r\n"));
    ASSERT_TRUE(writer->write("second\r\n"));
    EXPECT_EQ(readFile(target), "old\r\n");
    EXPECT_EQ(folderEntries(dir.path()).size(), 2u);  // the target and the temporary file
    ASSERT_TRUE(writer->commit());
    EXPECT_EQ(readFile(target), "first\r\nsecond\r\n");
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"links.txt"}));
    EXPECT_FALSE(writer->commit());  // finished: a second commit changes nothing
    EXPECT_EQ(readFile(target), "first\r\nsecond\r\n");
}

TEST(AtomicFileWriter, AnAbandonedOrDestroyedWriterLeavesTheOldFileAlone) {
    TempDir dir;
    const fs::path target = dir.write("links.txt", "old\r\n");
    {
        auto writer = AtomicFileWriter::open(target.string());
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->write("new"));
        writer->abandon();
        EXPECT_FALSE(writer->write("more"));
    }
    {
        auto writer = AtomicFileWriter::open(target.string());
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->write("new"));
        AtomicFileWriter moved = std::move(*writer);  // the moved-from writer owns nothing
    }
    EXPECT_EQ(readFile(target), "old\r\n");
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"links.txt"}));
}

}  // namespace

#include "io/file_read.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

namespace {

using testing_support::OpenCounter;
using testing_support::TempDir;

// A pseudo-terminal: the master held here, the slave's path to open.
struct PseudoTerminal {
    PseudoTerminal() : master(::posix_openpt(O_RDWR | O_NOCTTY)) {
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) slave = ::ptsname(master);
    }
    ~PseudoTerminal() {
        if (master >= 0) ::close(master);
    }
    int master;
    std::string slave;
};

// What each kind of file gives for each set of accepted kinds: devices are never read unless a
// terminal is asked for, and a folder is never a file.
TEST(FileRead, EachKindOfFileIsAcceptedOnlyWhereAsked) {
    TempDir dir;
    const std::string regular = dir.write("file", "bytes").string();
    const std::string fifo = (dir.path() / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    PseudoTerminal terminal;
    ASSERT_FALSE(terminal.slave.empty());
    ASSERT_EQ(::write(terminal.master, "typed\nlater\n", 12), 12);

    const struct {
        std::string path;
        FileKinds kinds;
        std::optional<ReadError> error;  // none: read
        std::string content;
    } cases[] = {
        {regular, FileKinds::regular, std::nullopt, "bytes"},
        {regular, FileKinds::regularOrPipe, std::nullopt, "bytes"},
        {fifo, FileKinds::regular, ReadError::notRegular, ""},
        {fifo, FileKinds::regularOrPipe, std::nullopt, ""},  // no writer: at its end at once
        {"/dev/null", FileKinds::regularOrPipe, ReadError::notRegular, ""},
        {"/dev/ptmx", FileKinds::regularOrPipe, ReadError::notRegular, ""},
        {"/dev/ptmx", FileKinds::regularPipeOrTerminal, ReadError::notRegular, ""},  // a master, not a terminal
        {terminal.slave, FileKinds::regularOrPipe, ReadError::notRegular, ""},
        // A terminal is read to the end of its first line.
        {terminal.slave, FileKinds::regularPipeOrTerminal, std::nullopt, "typed\n"},
        {dir.path().string(), FileKinds::regularOrPipe, ReadError::notAFile, ""},
    };
    for (const auto& c : cases) {
        const auto bytes = readFileBytes(FileLocation{c.path}, 100, c.kinds);
        EXPECT_EQ(bytes ? std::nullopt : std::optional(bytes.error().code), c.error)
            << c.path << " " << static_cast<int>(c.kinds);
        if (bytes) {
            EXPECT_EQ(bytes->view(), c.content) << c.path;
        }
    }
}

// A descriptor handed in non-blocking stays so: a read that would block waits in poll instead of
// switching the mode that the caller (and whoever shares the descriptor) relies on.
TEST(FileRead, ANonBlockingPipeIsReadToItsEndAndStaysNonBlocking) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK), 0);
    std::thread writer([&] {
        EXPECT_EQ(::write(ends[1], "first ", 6), 6);
        // Gives the reader the chance to find the pipe empty; the outcome is the same either way.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(::write(ends[1], "second", 6), 6);
        ::close(ends[1]);
    });
    const auto bytes = readFileBytes(FileLocation{"-", AT_FDCWD, ends[0]}, 100, FileKinds::regularOrPipe);
    writer.join();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->view(), "first second");
    EXPECT_NE(::fcntl(ends[0], F_GETFL) & O_NONBLOCK, 0);
    ::close(ends[0]);
}

// What a name holds is looked at before it is opened, through a descriptor that opens nothing: a
// FIFO or a device where a regular file is wanted is never opened, nor a link put where a file was
// listed, whatever it leads to. The probe (a FIFO; as root, a device like /dev/null) counts opens.
TEST(FileRead, WhatIsNotAcceptedIsNeverOpened) {
    const struct {
        const char* what;
        bool device;  // the probe is a character device (1, 3) made with mknod
        bool listedAsFile;
        FileKinds kinds;
        std::optional<ReadError> error;
        int opens;
    } cases[] = {
        {"a link where a file was listed", false, true, FileKinds::regular, ReadError::notRegular, 0},
        {"a link followed to a FIFO", false, false, FileKinds::regular, ReadError::notRegular, 0},
        {"a link followed to a device", true, false, FileKinds::regularOrPipe, ReadError::notRegular, 0},
        {"a link where a file was listed, to a device", true, true, FileKinds::regularOrPipe, ReadError::notRegular, 0},
        // The probe sees opens: a FIFO accepted is opened once, and read.
        {"a link followed to a FIFO that is accepted", false, false, FileKinds::regularOrPipe, std::nullopt, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.device && ::geteuid() != 0) continue;
        TempDir dir;
        const std::string probe = (dir.path() / "probe").string();
        ASSERT_EQ(c.device ? ::mknod(probe.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) : ::mkfifo(probe.c_str(), 0600),
                  0);
        ASSERT_EQ(::symlink("probe", (dir.path() / "x.torrent").c_str()), 0);
        OpenCounter counter(probe);
        ASSERT_TRUE(counter.watching());
        const int folder = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const auto bytes = readFileBytes(FileLocation{"x.torrent", folder, -1, c.listedAsFile}, 100, c.kinds);
        ::close(folder);
        EXPECT_EQ(bytes ? std::nullopt : std::optional(bytes.error().code), c.error);
        EXPECT_EQ(counter.opens(), c.opens);
    }
}

// A link to a regular file is followed, unless a file was listed under its name.
TEST(FileRead, ALinkIsFollowedUnlessAFileWasListedThere) {
    TempDir dir;
    dir.write("real", "bytes");
    ASSERT_EQ(::symlink("real", (dir.path() / "x.torrent").c_str()), 0);
    const int folder = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const auto followed = readFileBytes(FileLocation{"x.torrent", folder, -1, false}, 100, FileKinds::regular);
    const auto listed = readFileBytes(FileLocation{"x.torrent", folder, -1, true}, 100, FileKinds::regular);
    const auto file = readFileBytes(FileLocation{"real", folder, -1, true}, 100, FileKinds::regular);
    ::close(folder);
    ASSERT_TRUE(followed);
    EXPECT_EQ(followed->view(), "bytes");
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().code, ReadError::notRegular);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->view(), "bytes");
}

// Runs in a child, with /proc hidden under an empty tmpfs in a mount namespace of its own: exits 0
// when the file is read by its name again, 2 when the namespace could not be had.
[[noreturn]] void readWithoutProc(const std::string& path) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
        std::_Exit(2);
    const auto bytes = readFileBytes(path, 100);
    std::_Exit(bytes && bytes->view() == "bytes" ? 0 : 1);
}

// Without /proc (a chroot, a bare container) a file is opened by its name again.
TEST(FileRead, FilesAreReadWhereProcIsNotMounted) {
    if (::geteuid() != 0) GTEST_SKIP() << "a mount namespace needs root";
    TempDir dir;
    const std::string path = dir.write("file", "bytes").string();
    EXPECT_EXIT(readWithoutProc(path), testing::ExitedWithCode(0), "");
}

TEST(FileRead, PathsLongerThanTheKernelTakesAtOnceAreOpened) {
    TempDir dir;
    const std::string name(200, 'd');
    const int bottom = testing_support::makeDeepFolders(dir.path(), name, 23);  // 4623 bytes of folders
    ASSERT_GE(bottom, 0);
    const int file = ::openat(bottom, "x", O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(::write(file, "deep", 4), 4);
    ::close(file);
    ::close(bottom);
    std::string path = dir.path().string();
    for (int i = 0; i < 23; ++i) path += "/" + name;
    const auto bytes = readFileBytes(path + "/x", 100);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->view(), "deep");
    const auto missing = readFileBytes(path + "/missing", 100);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().systemError, ENOENT);
    testing_support::removeContentsAtAnyDepth(dir.path());
}

}  // namespace

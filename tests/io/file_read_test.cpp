#include "io/file_read.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace {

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
        ::write(ends[1], "first ", 6);
        // Gives the reader the chance to find the pipe empty; the outcome is the same either way.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::write(ends[1], "second", 6);
        ::close(ends[1]);
    });
    const auto bytes = readFileBytes(FileLocation{"-", AT_FDCWD, ends[0]}, 100, FileKinds::regularOrPipe);
    writer.join();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->view(), "first second");
    EXPECT_NE(::fcntl(ends[0], F_GETFL) & O_NONBLOCK, 0);
    ::close(ends[0]);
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

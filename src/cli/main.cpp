#include "cli/cli.h"
#include "cli/descriptor_output.h"

#include <malloc.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <csignal>
#include <cstddef>

#include <iostream>
#include <new>
#include <ostream>

namespace {

// A closed standard stream gets /dev/null opened the wrong way round in its place: writes to it
// (or reads from it) fail as they would have, and no file this program opens can take its number
// and receive output meant for the stream.
void keepStandardStreamsTaken() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) >= 0) continue;
        const int placeholder = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (placeholder >= 0 && placeholder != fd) {
            ::dup2(placeholder, fd);
            ::close(placeholder);
        }
    }
}

constexpr std::size_t kStackRoom = 256 * 1024;

// Whether the address space left under its limit (ulimit -v) has room for kStackRoom more and as
// much again besides; without a limit, or when it cannot be told, there is.
bool roomToGrowTheStack() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
    const int statm = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (statm < 0) return true;
    char text[64] = {};
    const ssize_t got = ::read(statm, text, sizeof text - 1);
    ::close(statm);
    if (got <= 0) return true;
    std::size_t pages = 0;
    for (const char* at = text; *at >= '0' && *at <= '9'; ++at) pages = pages * 10 + std::size_t(*at - '0');
    const auto used = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return used + 2 * kStackRoom <= limit.rlim_cur;
}

// Grows the stack by what throwing an exception and writing a message may take (the unwinder, the
// dynamic linker's first lookups) while there is address space for it: under an address-space
// limit, memory running out would otherwise leave no room to grow the stack, and the "out of
// memory" message would end in SIGSEGV. The kernel keeps a stack grown once.
[[gnu::noinline]] void growStack() {
    [[maybe_unused]] volatile char room[kStackRoom];
    for (std::size_t at = 0; at < kStackRoom; at += 1024) room[at] = 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!roomToGrowTheStack()) {
        // Too little to run at all: said without the heap.
        constexpr char kMessage[] = "bt2magnet: out of memory\n";
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
        return 1;
    }
    growStack();
    keepStandardStreamsTaken();
    // Going over a file-size limit then fails the write (and the export says so) instead of killing us.
    std::signal(SIGXFSZ, SIG_IGN);
    // Every torrent is read into a fresh buffer of up to a few MB: keep freed memory in the heap for
    // the next file instead of mapping, faulting in and returning new pages each time.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    DescriptorOutput outBuffer(STDOUT_FILENO);
    DescriptorOutput errBuffer(STDERR_FILENO);
    std::ostream out(&outBuffer);
    std::ostream err(&errBuffer);
    err << std::unitbuf;  // messages go out as they are written, as on any stderr
    int status = 1;
    try {
        status = runCli(argc, argv, out, err, {isatty(STDOUT_FILENO) == 1, isatty(STDERR_FILENO) == 1});
    } catch (const std::bad_alloc&) {
        // Memory a record needs fails that record alone; this is memory the run itself needed (a
        // folder's listing, a message). What was printed stays, an export's temporary is gone.
        err << "bt2magnet: out of memory\n";
    }
    err.flush();
    return status;
}

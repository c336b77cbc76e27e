// decrypt_bench
// bt2magnet --decrypt of a 256 MiB encrypted link file (lines with GB18030 names), its output sent
// to /dev/null: the wall time and the peak resident memory of each of three runs, after one untimed
// run that warms the page cache. The file is written next to this program and removed at the end.

#include "bench_arguments.h"
#include "linkfile/rc4.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// Passed to posix_spawn, so bt2magnet inherits BENCH_PASSWORD once main has set it.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// 256 shifted left by 20 bits, which is 256 MiB.
constexpr std::size_t kFileSize = std::size_t{256} << 20;
// Encrypts the file here and, through BENCH_PASSWORD, lets bt2magnet decrypt it.
constexpr const char* kPassword = "bench";

// One line of an export with names: 中文名称 in GB18030, and a link.
const std::string kLine =
    "[\xd6\xd0\xce\xc4\xc3\xfb\xb3\xc6]magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567\r\n";

// Builds each piece of at least 1 MiB from whole lines and trims the last piece so the total is
// exactly kFileSize. A single Rc4Stream is applied to the pieces in order.
bool writeLinkFile(const fs::path& path) {
    std::ofstream file(path, std::ios::binary);
    Rc4Stream cipher(kPassword);
    std::string piece;
    for (std::size_t written = 0; written < kFileSize; written += piece.size()) {
        piece.clear();
        while (piece.size() < (std::size_t{1} << 20)) piece += kLine;
        piece.resize(std::min(piece.size(), kFileSize - written));
        cipher.apply(piece.data(), piece.size());
        file.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
    // A failed open or write shows up in the stream state that flush returns.
    return static_cast<bool>(file.flush());
}

struct Run {
    bool ok = false;
    double seconds = 0;
    double peakMiB = 0;
};

// Stderr is inherited, so bt2magnet's messages appear directly. ok is false when spawning fails or
// the exit status is not 0.
Run decrypt(const std::string& cli, const std::string& path) {
    char* argv[] = {const_cast<char*>(cli.c_str()),      const_cast<char*>("--decrypt"),
                    const_cast<char*>(path.c_str()),     const_cast<char*>("--password-env"),
                    const_cast<char*>("BENCH_PASSWORD"), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the child opens /dev/null as its stdout.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawnError = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0) return {};
    int status = 0;
    rusage usage{};
    // Retries when a signal interrupts the wait. wait4 also fills usage with the peak memory.
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, elapsed.count(),
            static_cast<double>(usage.ru_maxrss) / 1024.0};
}

}  // namespace

int main(int argc, char** argv) {
    answerHelp(
        argc, argv,
        "usage: decrypt_bench\n"
        "Times bt2magnet --decrypt (next to this program) on a 256 MiB link file and reports its peak memory.\n");
    const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    const fs::path path = bin / "decrypt-bench-links.txt";
    if (!writeLinkFile(path)) {
        std::fprintf(stderr, "decrypt_bench: cannot write %s\n", path.c_str());
        return 1;
    }
    ::setenv("BENCH_PASSWORD", kPassword, 1);
    const std::string cli = (bin / "bt2magnet").string();
    std::printf("%-44s %10s %12s\n", "bt2magnet --decrypt, 256 MiB file", "wall (s)", "peak RSS (MiB)");
    // This first run is untimed and warms the page cache. If it fails, no timed run happens.
    int failed = decrypt(cli, path.string()).ok ? 0 : 1;
    // Stops after the first failed run, which is still printed.
    for (int run = 1; run <= 3 && failed == 0; ++run) {
        const Run measured = decrypt(cli, path.string());
        if (!measured.ok) failed = 1;
        std::printf("%-44s %10.3f %12.1f\n", ("run " + std::to_string(run)).c_str(), measured.seconds,
                    measured.peakMiB);
    }
    // Removed even when a run failed.
    fs::remove(path);
    if (failed != 0) std::fprintf(stderr, "decrypt_bench: bt2magnet --decrypt failed\n");
    return failed;
}

// corpus_bench [--count N] [--seed S] [--runs R] [--cache DIR]
// Times bt2magnet on a generated tree of torrents against the floor of reading and hashing every
// byte, and reports its peak memory. The tree is kept under DIR (default: bench-corpus next to the
// bin folder) for the next run; make_corpus, read_hash_floor and bt2magnet are taken from the
// folder this program lives in.

#include "bench_arguments.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Passed to posix_spawn so that each child runs with this program's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// bt2magnet -j 1 against the floor: within 5 % up to 5,000 torrents, 20 % from 100,000 (the page
// cache no longer holds the tree), 10 % between.
double ratioTarget(std::size_t torrents) { return torrents <= 5000 ? 1.05 : torrents >= 100000 ? 1.2 : 1.1; }
// Two jobs against one on a quiet machine.
constexpr double kSpeedUpTarget = 1.8;
// Compared with the larger peak resident set of the two bt2magnet rows. The floor's memory is not
// part of the check.
constexpr double kMemoryTargetMiB = 64;

// These defaults apply when an option is absent: 10,000 torrents, seed 1 and three timed runs.
// When no cache folder is given, main uses bench-corpus beside the bin folder.
struct Settings {
    std::size_t count = 10000;
    std::uint64_t seed = 1;
    int runs = 3;
    std::optional<fs::path> cache;
};

// Reads the arguments strictly as name/value pairs from argv[1]. It returns nullopt for an unknown
// name, a value that is not a whole number, a count or runs of zero, or a trailing name with no
// value. A repeated option is accepted and its last value wins. Example: "corpus_bench --count
// 500" has argc 3 and one pair, so it gives count 500 with the other defaults.
std::optional<Settings> parseSettings(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        const std::string_view value = argv[i + 1];
        // The chained conditional picks the check for this name. For --cache, the comma expression
        // stores the path and yields true, so any text is taken as a folder.
        const bool ok = name == "--count"   ? parseNumberArgument(value, settings.count) && settings.count > 0
                        : name == "--seed"  ? parseNumberArgument(value, settings.seed)
                        : name == "--runs"  ? parseNumberArgument(value, settings.runs) && settings.runs > 0
                        : name == "--cache" ? (settings.cache = fs::path(value), true)
                                            : false;
        if (!ok) return std::nullopt;
    }
    // An even argc means one argument is left after the last full pair, and the loop never looked
    // at it. For example, argc 4 is the program, one pair and a lone name.
    if (argc % 2 == 0) return std::nullopt;
    return settings;
}

// Deleter for File, so that the temporary files from tmpfile are closed when main returns.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads the whole file from its start in 4,096-byte chunks. It rewinds first because children
// write through a duplicate of the same descriptor, so the shared offset is left at the end.
std::string contents(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char chunk[4096];
    while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, file)) text.append(chunk, got);
    return text;
}

// Rewinds and truncates the file to zero bytes, and returns false when truncation fails. The
// rewind also resets the offset that the next child inherits through dup2. Without it, the child
// would write past the end of the emptied file, after a hole of zero bytes.
bool emptied(std::FILE* file) {
    std::rewind(file);
    return ::ftruncate(::fileno(file), 0) == 0;
}

// Holds one child run: wall time from spawn to reap, user plus system CPU time, and ru_maxrss
// converted from kilobytes into MiB.
struct Measurement {
    double seconds = 0;
    double cpuSeconds = 0;  // user and system time: less swayed by other load on the machine
    double peakMiB = 0;     // the child's largest resident set
};

// For example, 2 s and 500,000 µs give 2.5.
double seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Runs a program with its standard output and error sent to the given descriptors; none when it
// could not be started or did not exit with status 0 (its error output is shown then).
std::optional<Measurement> runMeasured(const std::vector<std::string>& command, int outFd, std::FILE* errors) {
    // posix_spawn needs a null-terminated array of char*. These pointers refer into command's
    // strings, so command must outlive the spawn.
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // The error file is cleared first, so that a failure prints only this child's messages.
    if (!emptied(errors)) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The dup2 actions take effect only in the child, so this process keeps its own stdout and
    // stderr.
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ::fileno(errors), STDERR_FILENO);

    // The clock starts before the spawn, so the wall time includes starting the process.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // posix_spawn does not search PATH, so argv[0] must be a path. Every command here is built
    // from the bin folder.
    const int spawnError = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0) {
        std::fprintf(stderr, "corpus_bench: cannot run %s: %s\n", argv[0], std::strerror(spawnError));
        return std::nullopt;
    }
    int status = 0;
    rusage usage{};
    // Retries when a signal interrupts the wait. wait4 also fills usage with the child's resource
    // totals.
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // A child killed by a signal, or one that exits with a nonzero status, is reported together
    // with its captured stderr.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "corpus_bench: %s failed:\n%s", argv[0], contents(errors).c_str());
        return std::nullopt;
    }
    return Measurement{elapsed.count(), seconds(usage.ru_utime) + seconds(usage.ru_stime),
                       static_cast<double>(usage.ru_maxrss) / 1024.0};
}

// Where the tree lies, how many .torrent files were found in it and their total size in bytes.
struct Corpus {
    fs::path root;
    std::size_t torrents = 0;
    std::uintmax_t bytes = 0;
};

// The tree for this count and seed, made afresh unless a finished one is newer than make_corpus.
std::optional<Corpus> prepareCorpus(const Settings& settings, const fs::path& cache, const fs::path& maker,
                                    std::FILE* errors) {
    // The key names both the tree folder and its stamp. For example, count 10000 and seed 1 give
    // cache/n10000-s1 and cache/n10000-s1.done.
    const std::string key = "n" + std::to_string(settings.count) + "-s" + std::to_string(settings.seed);
    Corpus corpus{cache / key};
    const fs::path stamp = cache / (key + ".done");
    std::error_code error;
    // The existing tree is reused only when its stamp exists and is at least as new as
    // make_corpus. A make_corpus rebuilt after the stamp was written forces a fresh tree.
    const bool fresh =
        fs::exists(stamp, error) && fs::last_write_time(stamp, error) >= fs::last_write_time(maker, error);
    if (!fresh) {
        std::printf("Generating %zu torrents (seed %llu) into %s ...\n", settings.count,
                    static_cast<unsigned long long>(settings.seed), corpus.root.c_str());
        // Flushes so that this line appears before the output of make_corpus, which writes to the
        // same stdout.
        std::fflush(stdout);
        // The stamp goes before the old tree. If generation is interrupted, no stamp is left
        // behind and the next run starts over.
        fs::remove(stamp, error);
        fs::remove_all(corpus.root, error);
        fs::create_directories(cache, error);
        if (!runMeasured(
                {maker.string(), corpus.root.string(), std::to_string(settings.count), std::to_string(settings.seed)},
                STDOUT_FILENO, errors))
            return std::nullopt;
        // Written only after make_corpus exits with status 0, so the stamp marks a complete tree.
        std::ofstream(stamp) << key << '\n';
    }
    // Counts from disk even for a reused tree, so the totals match what the contenders will read.
    // A root that cannot be opened leaves error set, and that is reported below.
    for (const auto& entry : fs::recursive_directory_iterator(corpus.root, error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".torrent") {
            ++corpus.torrents;
            corpus.bytes += entry.file_size();
        }
    }
    if (error) {
        std::fprintf(stderr, "corpus_bench: cannot list %s: %s\n", corpus.root.c_str(), error.message().c_str());
        return std::nullopt;
    }
    return corpus;
}

// One program under test: its table label, its full command and its best results. The huge
// starting times are replaced by the first run.
struct Contender {
    std::string label;
    std::vector<std::string> command;
    Measurement best{1e300, 1e300, 0};  // least wall and CPU time, largest peak memory of all runs
};

// Joins the arguments with single spaces for the list printed at the end. No quoting is added.
std::string commandLine(const std::vector<std::string>& command) {
    std::string line;
    for (const std::string& arg : command) line += (line.empty() ? "" : " ") + arg;
    return line;
}

}  // namespace

// Printed to stdout for --help, and to stderr with exit status 2 when the arguments are bad.
constexpr const char* kUsage =
    "usage: corpus_bench [--count N] [--seed S] [--runs R] [--cache DIR]\n"
    "Times bt2magnet on a generated tree of N torrents (seed S) against the floor of reading and\n"
    "hashing every byte, best of R runs, and reports peak memory. The tree is kept under DIR.\n";

// Exits 0 whenever every run succeeds, whether the targets are met or missed. It exits 1 on a
// setup or run failure and 2 on bad arguments.
int main(int argc, char** argv) {
    answerHelp(argc, argv, kUsage);
    const auto settings = parseSettings(argc, argv);
    if (!settings) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::error_code error;
    // The bin folder is found through the link to this program's own file, so the helpers are
    // located no matter what the working directory is.
    const fs::path bin = fs::read_symlink("/proc/self/exe", error).parent_path();
    const fs::path cache = settings->cache.value_or(bin.parent_path() / "bench-corpus");
    // One temporary file collects each child's stderr. The other holds the warm-up output that is
    // checked for links.
    const File errors(std::tmpfile());
    const File output(std::tmpfile());
    if (error || !errors || !output) {
        std::fprintf(stderr, "corpus_bench: cannot set up (own folder or temporary files)\n");
        return 1;
    }
    const auto corpus = prepareCorpus(*settings, cache, bin / "make_corpus", errors.get());
    if (!corpus) return 1;

    const std::string cli = (bin / "bt2magnet").string();
    const std::string root = corpus->root.string();
    // hardware_concurrency may return 0, so the value is at least 1. It only labels the
    // default-jobs row and decides whether the speed-up is checked.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<Contender> contenders = {
        {"bt2magnet -j 1", {cli, "-j", "1", root}},
        {"bt2magnet (default: " + std::to_string(cores) + " jobs)", {cli, root}},
        {"read+SHA-1 floor (1 thread)", {(bin / "read_hash_floor").string(), root}},
    };

    // One untimed pass of each warms the page cache; bt2magnet must give one link per torrent.
    for (const Contender& contender : contenders) {
        // Each warm-up output replaces the previous one. Only the first contender's output, from
        // bt2magnet -j 1, is checked.
        if (!emptied(output.get()) || !runMeasured(contender.command, ::fileno(output.get()), errors.get())) return 1;
        if (&contender != &contenders.front()) continue;
        const std::string links = contents(output.get());
        // Links are counted by newline characters, so a final link with no newline would be
        // missed.
        const auto count = static_cast<std::size_t>(std::count(links.begin(), links.end(), '\n'));
        if (count != corpus->torrents) {
            std::fprintf(stderr, "corpus_bench: bt2magnet printed %zu links for %zu torrents\n", count,
                         corpus->torrents);
            return 1;
        }
    }

    // Timed runs write to /dev/null, so writing output files stays out of the measurement. The
    // child's copy made by dup2 does not carry O_CLOEXEC.
    const int nullFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Runs are interleaved, one of each contender per round, so slow drift in machine load affects
    // all three alike.
    for (int run = 0; run < settings->runs; ++run) {
        for (Contender& contender : contenders) {
            const auto measured = runMeasured(contender.command, nullFd, errors.get());
            if (!measured) return 1;
            contender.best.seconds = std::min(contender.best.seconds, measured->seconds);
            contender.best.cpuSeconds = std::min(contender.best.cpuSeconds, measured->cpuSeconds);
            // Unlike the times, the peak keeps the largest value over all runs.
            contender.best.peakMiB = std::max(contender.best.peakMiB, measured->peakMiB);
        }
    }
    ::close(nullFd);

    // Decimal megabytes, matching the MB/s column.
    const double megabytes = static_cast<double>(corpus->bytes) / 1e6;
    std::printf("Corpus: %zu torrents, %.1f MB (%ju bytes) in %s\n", corpus->torrents, megabytes, corpus->bytes,
                root.c_str());
    std::printf("Best wall time of %d runs each, output to /dev/null; MB = 10^6 bytes of .torrent files\n\n",
                settings->runs);
    std::printf("%-32s %8s %11s %8s %8s %13s\n", "", "wall s", "torrents/s", "MB/s", "CPU s", "peak RSS MiB");
    for (const Contender& contender : contenders) {
        const Measurement& best = contender.best;
        std::printf("%-32s %8.3f %11.0f %8.1f %8.3f %13.1f\n", contender.label.c_str(), best.seconds,
                    static_cast<double>(corpus->torrents) / best.seconds, megabytes / best.seconds, best.cpuSeconds,
                    best.peakMiB);
    }
    // Index 0 is bt2magnet -j 1 and index 2 is the floor, by the order of the list above. For
    // example, 1.10 s against 1.00 s gives 1.10: missed at 5,000 torrents (target 1.05), met at
    // 10,000 (target 1.1).
    const double ratio = contenders[0].best.seconds / contenders[2].best.seconds;
    const double cpuRatio = contenders[0].best.cpuSeconds / contenders[2].best.cpuSeconds;
    // Covers both bt2magnet rows and leaves out the floor.
    const double peak = std::max(contenders[0].best.peakMiB, contenders[1].best.peakMiB);
    const double target = ratioTarget(corpus->torrents);
    std::printf("\nbt2magnet -j 1 / floor, wall time: %.2fx (target at most %.2fx: %s); CPU time: %.2fx\n", ratio,
                target, ratio <= target ? "met" : "MISSED", cpuRatio);
    // The speed-up of the default jobs over one job is judged only when at least two cores are
    // reported.
    if (cores >= 2) {
        const double speedUp = contenders[0].best.seconds / contenders[1].best.seconds;
        std::printf("bt2magnet default jobs / -j 1 speed-up: %.2fx (target at least %.1fx on a quiet machine: %s)\n",
                    speedUp, kSpeedUpTarget, speedUp >= kSpeedUpTarget ? "met" : "MISSED");
    }
    std::printf("bt2magnet peak memory: %.1f MiB (target below %.0f MiB: %s)\n", peak, kMemoryTargetMiB,
                peak < kMemoryTargetMiB ? "met" : "MISSED");
    std::printf("\nCommands:\n");
    for (const Contender& contender : contenders) std::printf("  %s\n", commandLine(contender.command).c_str());
    return 0;
}

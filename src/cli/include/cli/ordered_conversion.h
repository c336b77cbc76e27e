#pragma once

#include "io/file_read.h"
#include "io/folder_walk.h"
#include "io/result.h"
#include "torrent/torrent_facts.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// One input of the command line: a file named on it, standard input, a file a walk found, or a
// failure the walk met (a folder that cannot be read), which takes its place in the output order.
struct ConversionInput {
    std::string path;  // as shown in messages and output
    FileLocation location;
    FileKinds kinds = FileKinds::regularOrPipe;
    std::shared_ptr<const OpenFolder> folder;  // keeps location.folderFd open until it is read
    std::string failure;                       // when set: not read, this is what went wrong
    // Reading it may keep us waiting for more bytes (a pipe, a FIFO, a terminal, rather than a
    // regular file): the inputs before it are handed over before it is read.
    bool mayWait = false;
};

using Conversion = Result<TorrentFacts, LoadError>;

// Converts inputs as they are added, on `jobs` threads, and hands each result to `consume` on the
// adding thread in the order they were added. Inputs are converted in runs of consecutive ones, so
// that their info hashes are computed side by side (readManyTorrentFacts); with one job the adding
// thread converts each run once it is complete or finish() is called. At most `window` inputs wait
// or are converted at a time: adding one more first hands over the results before it, so memory
// stays flat however many inputs come. Nor do results with big names (or many trackers) pile up
// while they wait for their turn: once the results a thread has converted and not yet handed over
// keep `keptLimit` bytes (keptBytes), it converts no more until they are handed over, so at most
// `jobs` times that limit and one result each wait. Tracker addresses are read only when `trackers`
// says so (full links need them).
// A run never goes past an input that may keep its reader waiting (ConversionInput::mayWait), so
// that the results before it are handed over while it is read; and whenever the next result is
// not there yet (or, with one job, is about to be converted), the idle callback runs first on the
// adding thread: output gathered so far can go out then, instead of waiting behind a slow input.
// A result counts as handed over before `consume` runs: when it throws, the exception comes out of
// add() (which then has not taken its input) or finish(), and the next call goes on with the
// result after it.
class OrderedConversion {
public:
    using Consumer = std::function<void(const ConversionInput& input, Conversion& result)>;
    // Starts a thread of the kind the conversion runs its workers on (std::jthread's constructor,
    // throwing std::system_error when the system has no thread for it); tests put failing ones in.
    using ThreadStarter = std::function<std::jthread(std::function<void()> body)>;
    // A worker that cannot be started means fewer of them, down to none (the adding thread then
    // converts): workerShortfall() tells.
    OrderedConversion(unsigned jobs, std::size_t window, TrackerUrls trackers, Consumer consume,
                      const ThreadStarter& startThread = startStdThread, std::size_t keptLimit = kKeptLimit);
    // Far above what typical torrents keep (names of a few hundred bytes), so that runs are only
    // cut short by huge names or tracker lists.
    static constexpr std::size_t kKeptLimit = 8u << 20;
    // Stops the workers; results not handed over yet are dropped (finish() hands them over).
    ~OrderedConversion();
    OrderedConversion(const OrderedConversion&) = delete;
    OrderedConversion& operator=(const OrderedConversion&) = delete;

    // Runs on the adding thread each time it is about to wait for the next result (see above).
    void setIdle(std::function<void()> idle) { idle_ = std::move(idle); }

    void add(ConversionInput input);
    // Hands over the results of every input added so far (those still to come may be added after):
    // for an adding thread that is about to wait for its next input.
    void handOverAll();
    // Hands over every result still due.
    void finish();

    struct Shortfall {
        unsigned started;  // workers running: 0 when the adding thread converts alone
        int error;         // why the next one could not be started
    };
    // Set when fewer workers than jobs were started.
    const std::optional<Shortfall>& workerShortfall() const { return shortfall_; }

    static std::jthread startStdThread(std::function<void()> body);

private:
    struct Slot {
        ConversionInput input;
        // Set by the thread that converted the input; with workers, read once `ready` is.
        std::optional<Conversion> result;
        bool ready = false;    // with workers: the result is there (guarded by mutex_)
        std::size_t kept = 0;  // keptBytes of the result
    };
    // Sets the results of the slots first .. first + count - 1 (counted round the ring) and says how
    // many: all of them, or fewer when the results reach keptLimit_ (the rest wait for another call).
    std::size_t convertRun(std::size_t first, std::size_t count);
    // How many of the `count` inputs from `first` on make a run: 32 at most, and none past the
    // first input after `first` that may keep its reader waiting.
    std::size_t runLength(std::size_t first, std::size_t count) const;
    void convertAndConsumeInline();
    void work();
    // Results not handed over yet keep the limit (and at least one of them is there).
    bool keepsTooMuch() const { return kept_ > 0 && kept_ >= keptLimit_; }
    // Waits until `ready` holds after results have been handed over, or the conversion is dropped.
    void waitForConsumer(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready);
    void consumeNext(std::unique_lock<std::mutex>& lock);

    TrackerUrls trackers_;
    Consumer consume_;
    std::function<void()> idle_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable workAdded_;  // or closing
    std::condition_variable resultsReady_;
    std::condition_variable resultsConsumed_;  // or dropping
    std::size_t keptLimit_;
    std::size_t kept_ = 0;                // keptBytes of the results not handed over yet
    std::size_t waitingForConsumer_ = 0;  // workers waiting on resultsConsumed_
    std::size_t added_ = 0, taken_ = 0, consumed_ = 0;
    bool closing_ = false;
    bool consumerWaiting_ = false;  // the adding thread waits for a result: shorter runs are taken
    bool dropping_ = false;         // being destroyed: no more runs are taken
    std::optional<Shortfall> shortfall_;
    std::vector<std::jthread> workers_;
};

#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <iosfwd>
#include <mutex>
#include <string>
#include <thread>

struct ProgressTiming {
    std::chrono::milliseconds delay{1000};    // before the line first appears: short jobs print nothing
    std::chrono::milliseconds interval{100};  // at least this long between redraws
};

// A one-line progress report on a terminal: shown once the work has run for a while, redrawn
// now and then, erased before other output and at the end. The work draws it as it goes on when a
// redraw is due; a thread of its own draws it when the work has not, so that it appears within
// its delay and comes back after being erased even while the work waits on one slow input.
// Without a terminal (`terminal` null) it does nothing and starts no thread. Folder names are
// shown escaped (see escapedForTerminal).
class ProgressLine {
public:
    explicit ProgressLine(std::ostream* terminal, ProgressTiming timing = {});
    ~ProgressLine() { stop(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void searching(const std::string& folder, std::size_t found);
    void converted(std::size_t done);
    // Erases the line and keeps it away while the returned lock is held, so that something else
    // (a message on the same stream, a record on the same terminal) can be written in its place.
    // Nothing else may write to the terminal while the line can be drawn.
    [[nodiscard]] std::unique_lock<std::mutex> erased();
    // Erases the line for good: it is not drawn again.
    void stop();

private:
    using Clock = std::chrono::steady_clock;
    // These run with the mutex held.
    bool due(Clock::time_point now) const;
    void changed();
    void draw(Clock::time_point now);
    void erase();
    void run();

    std::ostream* terminal_;
    ProgressTiming timing_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastShown_{};
    bool visible_ = false;
    // What the line reports: the search of a folder, or the files converted.
    bool converting_ = true;
    std::string folder_;
    std::size_t found_ = 0;
    std::size_t done_ = 0;
    bool pending_ = true;  // the line does not show the latest of it
    bool stopped_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;  // pending_ or stopped_ set
    std::thread drawer_;
};

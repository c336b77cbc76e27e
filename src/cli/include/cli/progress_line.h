#pragma once

#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <string>

struct ProgressTiming {
    std::chrono::milliseconds delay{1000};    // before the line first appears: short jobs print nothing
    std::chrono::milliseconds interval{100};  // at least this long between redraws
};

// A one-line progress report on a terminal: shown once the work has run for a while, redrawn
// now and then, erased before other messages and at the end. Without a terminal (`terminal`
// null) it does nothing. Folder names are shown escaped (see escapedForTerminal).
class ProgressLine {
public:
    explicit ProgressLine(std::ostream* terminal, ProgressTiming timing = {});
    ~ProgressLine() { clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void searching(const std::string& folder, std::size_t found);
    void converted(std::size_t done);
    // Erases the line so that a message can be written in its place.
    void clear();

private:
    bool due();
    void show(const std::string& text);

    using Clock = std::chrono::steady_clock;
    std::ostream* terminal_;
    ProgressTiming timing_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastShown_{};
    bool visible_ = false;
};

#pragma once

#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <string>

// A one-line progress report on a terminal: shown once the work has run for a second, redrawn
// at most ten times a second, erased before other messages and at the end. Without a terminal
// (`terminal` null) it does nothing.
class ProgressLine {
public:
    explicit ProgressLine(std::ostream* terminal);
    ~ProgressLine() { clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void searching(const std::string& folder, std::size_t found);
    void converted(std::size_t done, std::size_t total);
    // Erases the line so that a message can be written in its place.
    void clear();

private:
    bool due();
    void show(const std::string& text);

    using Clock = std::chrono::steady_clock;
    std::ostream* terminal_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastShown_{};
    bool visible_ = false;
};

#pragma once

// How the program ends. Both ways out, the exit box and the message loop ending with the last
// window, end the loop and leave through the application's end: there Qt hands the clipboard to
// the desktop's clipboard manager (X11), so that a link just copied outlives the program. A manager
// that does not answer would hold that end for seconds, so from the moment the program starts
// ending it has kEndingTime; then it ends at once. The clean-up runs exactly once on either way.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

inline constexpr std::chrono::milliseconds kEndingTime{1000};

class ProgramEnd {
public:
    ProgramEnd() = default;
    // Calls off the deadline: the program got here in time.
    ~ProgramEnd();
    ProgramEnd(const ProgramEnd&) = delete;
    ProgramEnd& operator=(const ProgramEnd&) = delete;

    // The one end-of-program clean-up; replaces any earlier one.
    void registerCleanup(std::function<void()> cleanup) { cleanup_ = std::move(cleanup); }
    // Runs the clean-up unless it has run already.
    void runCleanup();
    // The exit box: starts the deadline, closes every window (a batch running below stops at its
    // next file) and ends the message loop, whatever windows would keep it going.
    void endProgram(int exitCode);
    // Unless it runs already, starts the deadline: when it passes, the process ends with
    // `exitCode` at once, without waiting for any thread.
    void startDeadline(int exitCode);

private:
    std::function<void()> cleanup_;
    bool cleanedUp_ = false;
    std::mutex mutex_;
    std::condition_variable calledOff_;
    bool ended_ = false;  // the deadline is called off
    std::thread deadline_;
};

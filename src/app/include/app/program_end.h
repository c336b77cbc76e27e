#pragma once

// The two ways out of the program share one clean-up, which runs exactly once: ending at once
// (the exit box) and the message loop ending with the last window.

#include <functional>

class ProgramEnd {
public:
    // The one end-of-program clean-up; replaces any earlier one.
    void registerCleanup(std::function<void()> cleanup) { cleanup_ = std::move(cleanup); }
    // Runs the clean-up unless it has run already.
    void runCleanup();
    // Runs the clean-up and ends the process with `exitCode` at once: open windows vanish with it
    // and no other thread is waited for.
    [[noreturn]] void endProgram(int exitCode);

private:
    std::function<void()> cleanup_;
    bool cleanedUp_ = false;
};

#pragma once

// The program's entry: the platform, the process-wide values and their clean-up, the main window
// and the message loop.

#include <functional>

class MainWindow;
class ProgramEnd;
class SecondaryWindows;
struct SharedState;

// Ways for a caller to look in: the demo program and the tests of how the program ends.
struct StartHooks {
    // Runs once the main window is shown, just before the message loop starts.
    std::function<void(MainWindow&, SecondaryWindows&, ProgramEnd&)> started;
    // Runs inside the end-of-program clean-up, just before the shared values are released.
    std::function<void(const SharedState&)> cleaningUp;
};

// Runs the program with its command line (see parseProgramArguments) and gives its exit code: 0
// once the last window has closed or the exit box has closed them all. Either way the clean-up
// has run, and the process ends with 0 at once should the rest of the way out (the handover of
// the clipboard) take longer than kEndingTime. "--help", "--version" and an unknown option are
// answered on the terminal without a window, or a display: 0, 0 and 2.
int startProgram(int argc, char** argv, const StartHooks& hooks = {});

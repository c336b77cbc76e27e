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

// Runs the program and gives its exit code, 0, once the last window has closed. The exit box
// ends the process from inside instead, also with 0 and after the same clean-up.
int startProgram(int& argc, char** argv, const StartHooks& hooks = {});

// bt2magnet-demo SCENARIO [FOLDER]: the desktop program, which after start-up runs a scenario
// through its own widgets and answers its own dialogs, leaving the windows in a state worth a
// picture (scripts/screenshot). Built with the tests, never installed.

#include "app/start_program.h"
#include "demo/scenario.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const QString name = argc >= 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (argc > 3 || !isScenario(name)) {
        std::fprintf(stderr, "usage: bt2magnet-demo batch|help|decrypt|notice|box-... [FOLDER]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argc == 3 ? argv[2] : "sample");
    StartHooks hooks;
    hooks.started = [&](MainWindow& window, SecondaryWindows& windows, ProgramEnd&) {
        runScenario(name, folder, window, windows);
    };
    // The scenario's arguments are not Qt's.
    int qtArgc = 1;
    const int exitCode = startProgram(qtArgc, argv, hooks);
    // As the program itself: the notice fetch may still be waiting for its server.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

#include "app/scenario.h"
#include "app/start_program.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    StartHooks hooks;
    // BT2MAGNET_SCENARIO runs a command by itself after start-up (scripts/screenshot uses it).
    if (const char* scenario = std::getenv("BT2MAGNET_SCENARIO"); scenario && *scenario) {
        const char* folder = std::getenv("BT2MAGNET_SCENARIO_FOLDER");
        hooks.started = [name = QString::fromUtf8(scenario), folder = QString::fromUtf8(folder ? folder : "sample")](
                            MainWindow& window, SecondaryWindows& windows, ProgramEnd&) {
            if (!runScenario(name, folder, window, windows))
                std::fprintf(stderr, "bt2magnet-gui: unknown scenario %s\n", qPrintable(name));
        };
    }
    const int exitCode = startProgram(argc, argv, hooks);
    // The notice fetch may still be waiting for its server: end without running the libraries'
    // exit handlers under it. The clean-up has run.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

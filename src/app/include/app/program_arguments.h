#pragma once

// The desktop program's command line: the paths to convert at start-up, or a request that is
// answered on the terminal without a window (and so without a display).

#include <cstdio>
#include <string>
#include <vector>

struct ProgramArguments {
    enum class Action {
        run,         // open the window and convert `paths` once it is up
        help,        // print the usage, exit 0
        version,     // print the version, exit 0
        usageError,  // an unknown option: say so, exit 2
    };
    Action action = Action::run;
    std::vector<std::string> paths;  // as given, in their order
    std::string unknownOption;       // for usageError
};

// "--help" and "--version" anywhere before "--" ask for their answer; any other argument that
// begins with "-" (but "-" itself) is an unknown option; everything after "--" is a path. An
// unknown option wins over help, help over the version.
ProgramArguments parseProgramArguments(int argc, const char* const* argv);

// Prints what a help, version or usage-error request asks for (usage and version on `out`, the
// error on `err`) and gives the exit status: 0, or 2 for a usage error. Nothing for `run`.
int answerWithoutWindow(const ProgramArguments& arguments, std::FILE* out, std::FILE* err);

#include "app/start_program.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const int exitCode = startProgram(argc, argv);
    // The notice fetch may still be waiting for its server: end without running the libraries'
    // exit handlers under it. The clean-up has run.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

#include "app/program_end.h"

#include <cstdio>
#include <cstdlib>

void ProgramEnd::runCleanup() {
    if (cleanedUp_) return;
    cleanedUp_ = true;
    if (cleanup_) cleanup_();
}

void ProgramEnd::endProgram(int exitCode) {
    runCleanup();
    std::fflush(nullptr);
    // Not exit(): that would run static destructors while other threads may still be using them.
    std::_Exit(exitCode);
}

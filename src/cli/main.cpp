#include "cli/cli.h"

#include <csignal>
#include <unistd.h>

#include <iostream>

int main(int argc, char** argv) {
    // Going over a file-size limit then fails the write (and the export says so) instead of killing us.
    std::signal(SIGXFSZ, SIG_IGN);
    std::ios::sync_with_stdio(false);
    return runCli(argc, argv, std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
}

#include "cli/cli.h"

#include <malloc.h>

#include <csignal>
#include <unistd.h>

#include <iostream>

int main(int argc, char** argv) {
    // Going over a file-size limit then fails the write (and the export says so) instead of killing us.
    std::signal(SIGXFSZ, SIG_IGN);
    std::ios::sync_with_stdio(false);
    // Every torrent is read into a fresh buffer of up to a few MB: keep freed memory in the heap for
    // the next file instead of mapping, faulting in and returning new pages each time.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    return runCli(argc, argv, std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
}

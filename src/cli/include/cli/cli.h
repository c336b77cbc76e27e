#pragma once

#include "cli/progress_line.h"

#include <iosfwd>

// Which of the command line's streams are terminals: stderr gets the progress line, and decrypted
// text for a terminal has its control characters replaced.
struct CliTerminals {
    bool out = false;
    bool err = false;
};

// The command-line front end. Output goes to the given streams so that tests can run it
// in-process; standard input ("-") is read from file descriptor 0, and an export whose target is
// standard output itself is written to file descriptor 1 (`out` is flushed first).
// Exit status: 0 all good, 1 some input was not a readable torrent (or another failure, a failed
// write to `out` included), 2 usage error.
int runCli(int argc, char** argv, std::ostream& out, std::ostream& err, CliTerminals terminals = {},
           ProgressTiming progressTiming = {});

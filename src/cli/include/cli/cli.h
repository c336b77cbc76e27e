#pragma once

#include "cli/progress_line.h"

#include <iosfwd>

// The command-line front end. Output goes to the given streams so that tests can run it
// in-process; `errIsTerminal` enables the progress line on `err`.
// Exit status: 0 all good, 1 some input was not a readable torrent (or another failure), 2 usage error.
int runCli(int argc, char** argv, std::ostream& out, std::ostream& err, bool errIsTerminal = false,
           ProgressTiming progressTiming = {});

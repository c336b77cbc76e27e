#pragma once

#include "cli/options.h"
#include "io/result.h"

#include <optional>
#include <string>

// The password named by --password-file (its first line, without the line break; "-" reads
// standard input), --password-env (refused when it holds a line break) or --ask-password (typed on
// /dev/tty). A terminal is asked as --ask-password asks, twice for an export; a message for the
// user when the password cannot be had or is empty.
Result<std::string, std::string> readPassword(const CliOptions& options);

#pragma once

#include "cli/options.h"
#include "io/result.h"

#include <optional>
#include <string>

// The password named by --password-file (its first line, without the line break; "-" reads
// standard input; a terminal is read to its first line) or --password-env (refused when it holds a
// line break); a message for the user when it cannot be had or is empty.
Result<std::string, std::string> readPassword(const CliOptions& options);

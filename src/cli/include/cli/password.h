#pragma once

#include "cli/options.h"
#include "io/result.h"

#include <optional>
#include <string>

// The password named by --password-file (its first line, without the line break; "-" reads
// standard input) or --password-env; a message for the user when it cannot be had or is empty.
Result<std::string, std::string> readPassword(const CliOptions& options);

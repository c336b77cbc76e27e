#pragma once

#include "cli/options.h"

#include <optional>
#include <string>

// The password named by --password-file (its first line, without the line break; "-" reads
// standard input) or --password-env. None, with the reason in `error`, when it cannot be had or
// is empty.
std::optional<std::string> readPassword(const CliOptions& options, std::string& error);

#pragma once

#include "io/result.h"

#include <optional>
#include <string>
#include <vector>

enum class OutputFormat { links, named, tsv, json };

struct CliOptions {
    OutputFormat format = OutputFormat::links;
    bool formatGiven = false;  // --format was on the command line
    std::vector<std::string> paths;
    std::optional<std::string> exportFile;
    bool exportNames = false;
    bool fullLinks = false;
    std::optional<std::string> passwordFile;
    std::optional<std::string> passwordEnv;
    std::optional<std::string> decryptFile;
    unsigned jobs = 0;    // 0: one per processor core
    bool quiet = false;   // no summary and no "saved" line; errors are always told
    bool unique = false;  // a torrent whose info hash came before in the run is left out
    bool help = false;
    bool version = false;
};

extern const char* const kCliUsage;

// The options, or a message for the user saying what is wrong with them.
Result<CliOptions, std::string> parseCliOptions(int argc, char** argv);

#pragma once

#include "io/result.h"

#include <optional>
#include <string>
#include <vector>

enum class OutputFormat { links, named, tsv, json };

struct CliOptions {
    OutputFormat format = OutputFormat::links;
    std::vector<std::string> paths;
    std::optional<std::string> exportFile;
    bool exportNames = false;
    bool fullLinks = false;
    std::optional<std::string> passwordFile;
    std::optional<std::string> passwordEnv;
    std::optional<std::string> decryptFile;
    unsigned jobs = 0;  // 0: one per processor core
    bool help = false;
    bool version = false;
};

extern const char* const kCliUsage;

// The options, or a message for the user saying what is wrong with them.
Result<CliOptions, std::string> parseCliOptions(int argc, char** argv);

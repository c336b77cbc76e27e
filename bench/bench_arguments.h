#pragma once

// Command-line helpers of the benchmark programs.

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// A whole command-line argument as a decimal number; false when anything else is in it.
template <typename Number>
bool parseNumberArgument(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// `--help` or `-h` anywhere: prints the usage (and what the program does) to stdout and exits 0.
inline void answerHelp(int argc, char** argv, const char* usage) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            std::exit(0);
        }
    }
}

#include "cli/password.h"

#include "io/file_read.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>

std::optional<std::string> readPassword(const CliOptions& options, std::string& error) {
    std::string text;
    if (options.passwordEnv) {
        const char* value = std::getenv(options.passwordEnv->c_str());
        if (!value) {
            error = "environment variable " + *options.passwordEnv + " is not set";
            return std::nullopt;
        }
        text = value;
    } else if (options.passwordFile) {
        constexpr std::size_t kPasswordFileLimit = 1 << 20;
        if (*options.passwordFile == "-") {
            std::getline(std::cin, text);
        } else {
            FileBytes file = readFileBytes(*options.passwordFile, kPasswordFileLimit);
            if (file.error != ReadError::none) {
                error = "cannot read password file " + *options.passwordFile +
                        (file.systemError ? std::string(": ") + std::strerror(file.systemError) : std::string());
                return std::nullopt;
            }
            text = file.view();
        }
    }
    // Only the first line counts; its line break is not part of the password.
    text = text.substr(0, text.find('\n'));
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty()) {
        error = "the password is empty";
        return std::nullopt;
    }
    return text;
}

#include "cli/password.h"

#include "io/file_read.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>

Result<std::string, std::string> readPassword(const CliOptions& options) {
    std::string text;
    if (options.passwordEnv) {
        const char* value = std::getenv(options.passwordEnv->c_str());
        if (!value) {
            return failure("environment variable " + *options.passwordEnv + " is not set");
        }
        text = value;
    } else if (options.passwordFile) {
        constexpr std::size_t kPasswordFileLimit = 1 << 20;
        if (*options.passwordFile == "-") {
            std::getline(std::cin, text);
        } else {
            auto file = readFileBytes(*options.passwordFile, kPasswordFileLimit);
            if (!file) {
                const int systemError = file.error().systemError;
                return failure("cannot read password file " + *options.passwordFile +
                               (systemError ? std::string(": ") + std::strerror(systemError) : std::string()));
            }
            text = file->view();
        }
    }
    // Only the first line counts; its line break is not part of the password.
    text = text.substr(0, text.find('\n'));
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty()) {
        return failure(std::string("the password is empty"));
    }
    return text;
}

#include "cli/password.h"

#include "io/file_read.h"

#include <unistd.h>
#include <cstdlib>
#include <cstring>

Result<std::string, std::string> readPassword(const CliOptions& options) {
    std::string text;
    if (options.passwordEnv) {
        const char* value = std::getenv(options.passwordEnv->c_str());
        if (!value) return failure("environment variable " + *options.passwordEnv + " is not set");
        text = value;
        // Cutting it at the break would encrypt with less than the user set, without a word.
        if (text.find_first_of("\r\n") != std::string::npos) return failure(std::string("password holds a line break"));
    } else if (options.passwordFile) {
        constexpr std::size_t kPasswordFileLimit = 1 << 20;
        const std::string& path = *options.passwordFile;
        const FileLocation location = path == "-" ? FileLocation{"-", AT_FDCWD, STDIN_FILENO} : FileLocation{path};
        const auto file = readFileBytes(location, kPasswordFileLimit, FileKinds::regularPipeOrTerminal);
        if (!file) {
            const Failure<ReadError>& failed = file.error();
            return failure("cannot read password file " + path +
                           (failed.code == ReadError::notRegular ? std::string(": not a regular file, pipe or terminal")
                            : failed.systemError                 ? std::string(": ") + std::strerror(failed.systemError)
                                                                 : std::string()));
        }
        // Only the first line counts; its line break is not part of the password.
        text = file->view().substr(0, file->view().find('\n'));
        if (!text.empty() && text.back() == '\r') text.pop_back();
    }
    if (text.empty()) return failure(std::string("the password is empty"));
    return text;
}

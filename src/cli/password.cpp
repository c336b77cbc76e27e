#include "cli/password.h"

#include "cli/terminal_password.h"
#include "io/file_descriptor.h"
#include "io/file_read.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kPasswordFileLimit = 1 << 20;

std::string describeReadFailure(const Failure<ReadError>& failed) {
    switch (failed.code) {
    case ReadError::notRegular:
        return "not a regular file, pipe or terminal";
    case ReadError::outOfMemory:
        return "out of memory";
    case ReadError::tooLarge:
    case ReadError::cannotOpen:
    case ReadError::notAFile:
        break;
    }
    return std::strerror(failed.systemError);
}

// A new descriptor for the terminal `fd` is open on, for writing the prompt as well.
Result<std::string, std::string> askOnTerminalOf(int fd, bool confirm) {
    const FileDescriptor terminal(
        ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
    if (terminal.get() < 0) return failure(std::string("cannot open the terminal: ") + std::strerror(errno));
    return askPasswordOnTerminal(terminal.get(), confirm);
}

// Only the first line counts, without its line break: the file is read up to it and no further, so
// that an endless pipe (`<(yes pw)`) does as well as a file.
Result<std::string, std::string> readPasswordFile(const std::string& path, bool confirm) {
    const std::string cannot = "cannot read password file " + path + ": ";
    const FileLocation location = path == "-" ? FileLocation{"-", AT_FDCWD, STDIN_FILENO} : FileLocation{path};
    auto reader = openFileReader(location, FileKinds::regularPipeOrTerminal);
    if (!reader) return failure(cannot + describeReadFailure(reader.error()));
    if (::isatty(reader->descriptor()) == 1) {
        auto asked = askOnTerminalOf(reader->descriptor(), confirm);
        if (!asked) return failure(cannot + asked.error().code);
        return asked;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const auto got = reader->read(buffer, sizeof buffer);
        if (!got) return failure(cannot + describeReadFailure(got.error()));
        const std::string_view piece(buffer, *got);
        const std::size_t lineEnd = piece.find('\n');
        text.append(piece.substr(0, lineEnd));
        if (text.size() > kPasswordFileLimit) return failure(cannot + "its first line is over 1 MiB");
        if (*got == 0 || lineEnd != std::string_view::npos) break;
    }
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
}

}  // namespace

Result<std::string, std::string> readPassword(const CliOptions& options) {
    // A new export's password is typed twice, so that a typo does not lock its links away.
    const bool confirm = !options.decryptFile;
    std::string text;
    if (options.passwordEnv) {
        const char* value = std::getenv(options.passwordEnv->c_str());
        if (!value) return failure("environment variable " + *options.passwordEnv + " is not set");
        text = value;
        // Cutting it at the break would encrypt with less than the user set, without a word.
        if (text.find_first_of("\r\n") != std::string::npos) return failure(std::string("password holds a line break"));
    } else if (options.passwordFile) {
        auto read = readPasswordFile(*options.passwordFile, confirm);
        if (!read) return read;
        text = std::move(*read);
    } else if (options.askPassword) {
        const FileDescriptor terminal(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY));
        if (terminal.get() < 0)
            return failure(std::string("--ask-password needs a terminal: /dev/tty: ") + std::strerror(errno));
        auto asked = askPasswordOnTerminal(terminal.get(), confirm);
        if (!asked) return asked;
        text = std::move(*asked);
    }
    if (text.empty()) return failure(std::string("the password is empty"));
    return text;
}

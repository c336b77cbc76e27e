#include "io/atomic_file_write.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Larger single writes are split; Linux moves at most about 2 GiB per call anyway.
constexpr std::size_t kMaxWriteChunk = std::size_t{1} << 30;

bool fail(int* systemError, int error) {
    if (systemError) *systemError = error;
    return false;
}

// The umask, read from /proc so that other threads never see it changed; set and restored otherwise.
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

std::string resolvedTarget(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : path;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), std::min(bytes.size(), kMaxWriteChunk));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool syncFile(int fd) {
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// Makes the rename itself durable; the new file is already in place, so a failure changes nothing.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    syncFile(fd);
    ::close(fd);
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view bytes, int* systemError) {
    if (path.empty()) return fail(systemError, ENOENT);
    const std::string target = resolvedTarget(path);

    mode_t mode;
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return fail(systemError, EISDIR);
        if (!S_ISREG(info.st_mode)) return fail(systemError, EINVAL);
        mode = info.st_mode & 07777;
    } else if (errno == ENOENT) {
        mode = 0666 & ~currentUmask();
    } else {
        return fail(systemError, errno);
    }

    const std::string folder = folderOf(target);
    std::string temporary = (folder == "/" ? folder : folder + "/") + ".bt2magnet-save-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return fail(systemError, errno);

    int error = 0;
    if (::fchmod(fd, mode) != 0 || !writeAll(fd, bytes) || !syncFile(fd)) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return fail(systemError, error);
    }
    syncFolder(folder);
    if (systemError) *systemError = 0;
    return true;
}

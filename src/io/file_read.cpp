#include "io/file_read.h"

#include "io/file_descriptor.h"

#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

namespace {

// A terminal someone types on: not the master side of a pseudo-terminal (/dev/ptmx), which is a
// terminal too but where nobody types.
bool isTypingEnd(int fd) {
    char name[64];
    return ::isatty(fd) == 1 && ::ptsname_r(fd, name, sizeof name) != 0;
}

bool accepted(mode_t mode, FileKinds kinds, int fd) {
    if (S_ISREG(mode)) return true;
    if (kinds == FileKinds::regular) return false;
    // A pipe handed in as standard input may also be a socket (a socketpair of the caller).
    if (S_ISFIFO(mode) || (fd >= 0 && S_ISSOCK(mode))) return true;
    return kinds == FileKinds::regularPipeOrTerminal && S_ISCHR(mode) && fd >= 0 && isTypingEnd(fd);
}

// read(2) that waits in poll when the descriptor is non-blocking and nothing is there yet.
ssize_t readWaiting(int fd, char* into, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, into, size);
        if (got >= 0) return got;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return -1;
    }
}

// `terminal`: read up to the end of the first line typed, not to an end of file the user would have
// to type as well.
Result<FileBytes, ReadError> readOpenFile(int fd, bool regular, bool terminal, std::size_t size, std::size_t limit,
                                          bool (*acceptFirstByte)(unsigned char)) {
    // Regular files are sized up front; streams grow in steps, never past limit + 1 bytes. The
    // buffer grows with realloc, which moves large blocks by remapping pages, so an endless stream
    // costs the limit once instead of the old and the new copy side by side.
    constexpr std::size_t kStreamStep = 64 * 1024;
    std::size_t capacity = regular ? size + 1 : kStreamStep;
    std::unique_ptr<char, decltype(&std::free)> buffer(static_cast<char*>(std::malloc(capacity)), &std::free);
    if (!buffer) return failure(ReadError::outOfMemory, ENOMEM);
    std::size_t used = 0;
    for (;;) {
        if (used == capacity) {
            if (used > limit) break;
            capacity = std::min(capacity * 2, limit + 1);
            char* larger = static_cast<char*>(std::realloc(buffer.get(), capacity));
            if (!larger) return failure(ReadError::outOfMemory, ENOMEM);
            (void)buffer.release();
            buffer.reset(larger);
        }
        const ssize_t got = readWaiting(fd, buffer.get() + used, capacity - used);
        if (got < 0) return failure(ReadError::cannotOpen, errno);
        if (got == 0) break;
        const bool firstChunk = used == 0;
        used += static_cast<std::size_t>(got);
        if (firstChunk && acceptFirstByte && !acceptFirstByte(static_cast<unsigned char>(buffer.get()[0]))) break;
        if (terminal && buffer.get()[used - 1] == '\n') break;
    }
    if (used > limit) return failure(ReadError::tooLarge);
    return FileBytes{std::shared_ptr<char[]>(buffer.release(), &std::free), used};
}

// Opens the very file that `found` (O_PATH) was opened on, whatever its name holds by now: through
// its /proc link. Where /proc is not mounted, by its name again, which must still hold that file
// (`looked` is what fstat said of it).
FileDescriptor openFound(int found, const struct stat& looked, const FileLocation& file, int flags) {
    FileDescriptor fd(::open(("/proc/self/fd/" + std::to_string(found)).c_str(), flags));
    if (fd.get() >= 0 || errno != ENOENT) return fd;
    fd = FileDescriptor(openLongPath(file.folderFd, file.path, flags));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) return FileDescriptor();
    if (info.st_dev != looked.st_dev || info.st_ino != looked.st_ino) {
        errno = ESTALE;
        return FileDescriptor();
    }
    return fd;
}

}  // namespace

namespace {

struct OpenedFile {
    FileDescriptor fd;
    struct stat info;
};

// The file opened for reading once it is known to be of an accepted kind.
Result<OpenedFile, ReadError> openAccepted(const FileLocation& file, FileKinds kinds) {
    struct stat info {};
    FileDescriptor fd(file.fd, false);
    // Non-blocking, so that opening a FIFO never waits for a writer; the mode stays as it is.
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (file.fd < 0 && file.listedAsFile) {
        // Opened as it stands, at the cost of one open as a walk of many files wants it: a link put
        // in its place is not followed, and a FIFO, the one other thing anybody can put there,
        // opens at once without effect and is refused below (a device node takes CAP_MKNOD).
        fd = FileDescriptor(openLongPath(file.folderFd, file.path, kFlags | O_NOFOLLOW));
        if (fd.get() < 0)
            return errno == ELOOP ? failure(ReadError::notRegular) : failure(ReadError::cannotOpen, errno);
    } else if (file.fd < 0) {
        const FileDescriptor found(openLongPath(file.folderFd, file.path, O_PATH | O_CLOEXEC));
        if (found.get() < 0 || ::fstat(found.get(), &info) != 0) return failure(ReadError::cannotOpen, errno);
        if (S_ISDIR(info.st_mode)) return failure(ReadError::notAFile, EISDIR);
        // Whether a character device is a terminal shows only once it is open.
        const bool maybeTerminal = S_ISCHR(info.st_mode) && kinds == FileKinds::regularPipeOrTerminal;
        if (!maybeTerminal && !accepted(info.st_mode, kinds, -1)) return failure(ReadError::notRegular);
        fd = openFound(found.get(), info, file, kFlags);
        if (fd.get() < 0) return failure(ReadError::cannotOpen, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        if (::fstat(fd.get(), &info) != 0) return failure(ReadError::cannotOpen, errno);
        if (S_ISDIR(info.st_mode)) return failure(ReadError::notAFile, EISDIR);
        if (!accepted(info.st_mode, kinds, fd.get())) return failure(ReadError::notRegular);
    }
    return OpenedFile{std::move(fd), info};
}

}  // namespace

Result<FileBytes, ReadError> readFileBytes(const FileLocation& file, std::size_t limit, FileKinds kinds,
                                           bool (*acceptFirstByte)(unsigned char)) {
    auto opened = openAccepted(file, kinds);
    if (!opened) return opened.error();
    const struct stat& info = opened->info;
    const bool regular = S_ISREG(info.st_mode);
    if (regular && static_cast<unsigned long long>(info.st_size) > limit) return failure(ReadError::tooLarge);
    return readOpenFile(opened->fd.get(), regular, S_ISCHR(info.st_mode),
                        regular ? static_cast<std::size_t>(info.st_size) : 0, limit, acceptFirstByte);
}

Result<FileReader, ReadError> openFileReader(const FileLocation& file, FileKinds kinds) {
    auto opened = openAccepted(file, kinds);
    if (!opened) return opened.error();
    return FileReader(std::move(opened->fd));
}

Result<std::size_t, ReadError> FileReader::read(char* into, std::size_t size) {
    const ssize_t got = readWaiting(fd_.get(), into, size);
    if (got < 0) return failure(ReadError::cannotOpen, errno);
    return static_cast<std::size_t>(got);
}

Result<FileBytes, ReadError> readFileBytes(const std::string& path, std::size_t limit,
                                           bool (*acceptFirstByte)(unsigned char)) {
    return readFileBytes(FileLocation{path}, limit, FileKinds::regular, acceptFirstByte);
}

int openLongPath(int folderFd, const std::string& path, int flags) {
    if (path.size() < PATH_MAX) return ::openat(folderFd, path.c_str(), flags);
    // The longest leading part that ends at a '/' and fits, opened as a folder to go on from.
    const std::size_t cut = path.rfind('/', PATH_MAX - 1);
    if (cut == std::string::npos || cut == 0) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const FileDescriptor folder(::openat(folderFd, path.substr(0, cut).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return -1;
    return openLongPath(folder.get(), path.substr(cut + 1), flags);
}

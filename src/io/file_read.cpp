#include "io/file_read.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

Result<FileBytes, ReadError> readFileBytes(const std::string& path, std::size_t limit,
                                           bool (*acceptFirstByte)(unsigned char)) {
    // Non-blocking open so that a FIFO without a writer cannot hang us; reads below block again.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        return failure(ReadError::cannotOpen, errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return failure(ReadError::cannotOpen, errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return failure(ReadError::notAFile, EISDIR);
    }
    const bool regular = S_ISREG(info.st_mode);
    if (regular && static_cast<unsigned long long>(info.st_size) > limit) {
        return failure(ReadError::tooLarge);
    }
    if (!regular) ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);

    // Regular files are sized up front; streams grow in steps, never past limit + 1 bytes. The
    // buffer grows with realloc, which moves large blocks by remapping pages, so an endless stream
    // costs the limit once instead of the old and the new copy side by side.
    constexpr std::size_t kStreamStep = 64 * 1024;
    std::size_t capacity = regular ? static_cast<std::size_t>(info.st_size) + 1 : kStreamStep;
    std::unique_ptr<char, decltype(&std::free)> buffer(static_cast<char*>(std::malloc(capacity)), &std::free);
    if (!buffer) {
        return failure(ReadError::outOfMemory, ENOMEM);
    }
    std::size_t used = 0;
    for (;;) {
        if (used == capacity) {
            if (used > limit) break;
            capacity = std::min(capacity * 2, limit + 1);
            char* larger = static_cast<char*>(std::realloc(buffer.get(), capacity));
            if (!larger) {
                return failure(ReadError::outOfMemory, ENOMEM);
            }
            (void)buffer.release();
            buffer.reset(larger);
        }
        const ssize_t got = ::read(fd.get(), buffer.get() + used, capacity - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            return failure(ReadError::cannotOpen, errno);
        }
        if (got == 0) break;
        const bool firstChunk = used == 0;
        used += static_cast<std::size_t>(got);
        if (firstChunk && acceptFirstByte && !acceptFirstByte(static_cast<unsigned char>(buffer.get()[0]))) break;
    }
    if (used > limit) {
        return failure(ReadError::tooLarge);
    }
    return FileBytes{std::shared_ptr<char[]>(buffer.release(), &std::free), used};
}

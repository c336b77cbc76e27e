/*
 * Writes bytes to a descriptor until all are taken, and wraps an opened path in a writer whose
 * first write error sticks. DescriptorWriter::open opens only an entry that already exists, since
 * no O_CREAT is given. Calls to write are followed by commit, which closes an owned descriptor and
 * reports the first error of either. Moving a writer hands over its descriptor and leaves -1
 * behind, so the descriptor is closed at most once.
 */
#include "io/descriptor_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <utility>

namespace {

// Larger single writes are split; Linux moves at most about 2 GiB per call anyway.
constexpr std::size_t kMaxWriteChunk = std::size_t{1} << 30;

}  // namespace

int writeAllToDescriptor(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // A partial write drops the bytes taken and loops for the rest.
        const ssize_t written = ::write(fd, bytes.data(), std::min(bytes.size(), kMaxWriteChunk));
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // Zero bytes taken with some left would loop forever, so it ends as ENOSPC.
        if (written == 0) return ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

Result<DescriptorWriter, WriteError> DescriptorWriter::open(const std::string& path) {
    const auto target = findWriteTarget(path);
    if (!target) return target.error();
    // The entry looked at is the one opened; only a /proc link to a pipe or socket is left to the kernel.
    const bool kernelFollows = target->file && S_ISLNK(target->file->st_mode);
    const int fd = ::openat(target->folder.get(), target->name.c_str(),
                            O_WRONLY | O_NOCTTY | O_CLOEXEC | (kernelFollows ? 0 : O_NOFOLLOW));
    if (fd < 0) return failure(WriteError::cannotCreate, errno);
    return DescriptorWriter(fd, true);
}

DescriptorWriter::DescriptorWriter(DescriptorWriter&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), owned_(other.owned_), writeError_(other.writeError_) {}

DescriptorWriter& DescriptorWriter::operator=(DescriptorWriter&& other) noexcept {
    if (this != &other) {
        abandon();
        fd_ = std::exchange(other.fd_, -1);
        owned_ = other.owned_;
        writeError_ = other.writeError_;
    }
    return *this;
}

DescriptorWriter::~DescriptorWriter() { abandon(); }

Result<void, WriteError> DescriptorWriter::write(std::string_view bytes) {
    if (fd_ < 0) return failure(WriteError::cannotWrite, EBADF);
    // Once set, writeError_ keeps later writes off the descriptor.
    if (writeError_ == 0) writeError_ = writeAllToDescriptor(fd_, bytes);
    if (writeError_ != 0) return failure(WriteError::cannotWrite, writeError_);
    return {};
}

Result<void, WriteError> DescriptorWriter::commit() {
    if (fd_ < 0) return failure(WriteError::cannotWrite, EBADF);
    int error = writeError_;
    // fd_ goes to -1 first, so a second commit gives EBADF and the destructor closes nothing.
    const int fd = std::exchange(fd_, -1);
    if (owned_ && ::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) return failure(WriteError::cannotWrite, error);
    return {};
}

void DescriptorWriter::abandon() {
    // Closes without reporting; an unowned descriptor stays open for its owner.
    const int fd = std::exchange(fd_, -1);
    if (owned_ && fd >= 0) ::close(fd);
}

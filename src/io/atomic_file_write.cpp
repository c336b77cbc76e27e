#include "io/atomic_file_write.h"

#include "io/descriptor_write.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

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

AtomicFileWriter::AtomicFileWriter(int fd, std::string temporary, std::string target, std::string folder)
    : fd_(fd), temporary_(std::move(temporary)), target_(std::move(target)), folder_(std::move(folder)) {}

AtomicFileWriter::AtomicFileWriter(AtomicFileWriter&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      temporary_(std::move(other.temporary_)),
      target_(std::move(other.target_)),
      folder_(std::move(other.folder_)),
      writeError_(other.writeError_) {}

AtomicFileWriter& AtomicFileWriter::operator=(AtomicFileWriter&& other) noexcept {
    if (this != &other) {
        abandon();
        fd_ = std::exchange(other.fd_, -1);
        temporary_ = std::move(other.temporary_);
        target_ = std::move(other.target_);
        folder_ = std::move(other.folder_);
        writeError_ = other.writeError_;
    }
    return *this;
}

AtomicFileWriter::~AtomicFileWriter() { abandon(); }

Result<AtomicFileWriter, WriteError> AtomicFileWriter::open(const std::string& path) {
    if (path.empty()) return failure(WriteError::badTarget, ENOENT);
    std::string target = resolvedTarget(path);

    mode_t mode;
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return failure(WriteError::badTarget, EISDIR);
        if (!S_ISREG(info.st_mode)) return failure(WriteError::badTarget, EINVAL);
        mode = info.st_mode & 07777;
    } else if (errno == ENOENT) {
        mode = 0666 & ~currentUmask();
    } else {
        return failure(WriteError::badTarget, errno);
    }

    std::string folder = folderOf(target);
    std::string temporary = (folder == "/" ? folder : folder + "/") + ".bt2magnet-save-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return failure(WriteError::cannotCreate, errno);
    if (::fchmod(fd, mode) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return failure(WriteError::cannotCreate, error);
    }
    return AtomicFileWriter(fd, std::move(temporary), std::move(target), std::move(folder));
}

Result<void, WriteError> AtomicFileWriter::write(std::string_view bytes) {
    if (fd_ < 0) return failure(WriteError::cannotWrite, EBADF);
    if (writeError_ == 0) writeError_ = writeAllToDescriptor(fd_, bytes);
    if (writeError_ != 0) return failure(WriteError::cannotWrite, writeError_);
    return {};
}

Result<void, WriteError> AtomicFileWriter::commit() {
    if (fd_ < 0) return failure(WriteError::cannotWrite, EBADF);
    int error = writeError_;
    if (error == 0 && !syncFile(fd_)) error = errno;
    if (::close(std::exchange(fd_, -1)) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(temporary_.c_str());
        return failure(WriteError::cannotWrite, error);
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error = errno;
        ::unlink(temporary_.c_str());
        return failure(WriteError::cannotReplace, error);
    }
    syncFolder(folder_);
    return {};
}

void AtomicFileWriter::abandon() {
    if (fd_ < 0) return;
    ::close(std::exchange(fd_, -1));
    ::unlink(temporary_.c_str());
}

Result<void, WriteError> writeFileAtomically(const std::string& path, std::string_view bytes) {
    auto writer = AtomicFileWriter::open(path);
    if (!writer) return writer.error();
    if (auto written = writer->write(bytes); !written) return written;
    return writer->commit();
}

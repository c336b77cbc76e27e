#include "io/atomic_file_write.h"

#include "io/descriptor_write.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <utility>

namespace {

constexpr char kTemporaryPrefix[] = ".bt2magnet-save-";

bool syncFile(int fd) {
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// Makes the rename itself durable; the new file is already in place, so a failure changes nothing.
void syncFolder(int folder) {
    const FileDescriptor readable(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (readable.get() >= 0) syncFile(readable.get());
}

// Six random letters and digits, as mkstemp would choose them.
std::string temporaryName() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        // Before the kernel's pool is ready: names that differ are enough, O_EXCL does the rest.
        static std::atomic<unsigned> counter{0};
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        unsigned long long mixed = static_cast<unsigned long long>(now.tv_nsec) * 2654435761u ^
                                   (static_cast<unsigned long long>(::getpid()) << 20) ^ counter++;
        for (unsigned char& byte : random) byte = static_cast<unsigned char>(mixed >>= 7);
    }
    std::string name = kTemporaryPrefix;
    for (const unsigned char byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
    return name;
}

// A new file of our own beside the target, with an unused name.
int createTemporary(int folder, mode_t mode, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporaryName();
        const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Gives the new file the old one's owner, group and permission bits. False when the bits could
// not be set; a refused owner only leaves its errno in `ownerError`.
bool keepWhatTheFileWas(int fd, const struct stat& old, int& ownerError) {
    struct stat ours {};
    if (::fstat(fd, &ours) != 0) return false;
    mode_t mode = old.st_mode & 07777;
    if ((ours.st_uid != old.st_uid || ours.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        ownerError = errno;
        // Set-user and set-group bits belong to the owner they were given with.
        mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    }
    return ::fchmod(fd, mode) == 0;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(FileDescriptor file, WriteTarget target, std::string temporary,
                                   ListedTemporary listed, int ownerError)
    : file_(std::move(file)),
      target_(std::move(target)),
      temporary_(std::move(temporary)),
      listed_(std::move(listed)),
      ownerError_(ownerError) {}

AtomicFileWriter& AtomicFileWriter::operator=(AtomicFileWriter&& other) noexcept {
    if (this != &other) {
        abandon();
        file_ = std::move(other.file_);
        target_ = std::move(other.target_);
        temporary_ = std::move(other.temporary_);
        listed_ = std::move(other.listed_);
        ownerError_ = other.ownerError_;
        writeError_ = other.writeError_;
    }
    return *this;
}

AtomicFileWriter::~AtomicFileWriter() { abandon(); }

Result<AtomicFileWriter, WriteError> AtomicFileWriter::open(const std::string& path, NewFileAccess access,
                                                            const TargetCheck& refuse) {
    auto found = findWriteTarget(path);
    if (!found) return found.error();
    WriteTarget target = std::move(*found);
    if (refuse && refuse(target)) return failure(WriteError::refusedTarget, EPERM);
    const int folder = target.folder.get();
    if (target.file) {
        if (S_ISDIR(target.file->st_mode)) return failure(WriteError::badTarget, EISDIR);
        if (!S_ISREG(target.file->st_mode)) return failure(WriteError::badTarget, EINVAL);
        if (target.file->st_nlink > 1) return failure(WriteError::severalLinks, EMLINK);
    }

    // The kernel applies the umask to a new file's mode; an old file's bits are set below.
    const mode_t mode = target.file || access == NewFileAccess::ownerOnly ? 0600 : 0666;
    std::string temporary;
    FileDescriptor file;
    ListedTemporary listed;
    int createError = 0;
    {
        const SignalsHeldForListing held;
        file = FileDescriptor(createTemporary(folder, mode, temporary));
        if (file.get() < 0)
            createError = errno;
        else
            listed = ListedTemporary(folder, temporary);
    }
    if (createError != 0) {
        const bool refused = createError == EACCES || createError == EPERM;
        if (refused && target.file && ::faccessat(folder, target.name.c_str(), W_OK, AT_EACCESS) == 0)
            return failure(WriteError::folderNotWritable, createError);
        return failure(WriteError::cannotCreate, createError);
    }
    int ownerError = 0;
    if (target.file && !keepWhatTheFileWas(file.get(), *target.file, ownerError)) {
        const int error = errno;
        file.close();
        ::unlinkat(folder, temporary.c_str(), 0);
        return failure(WriteError::cannotCreate, error);
    }
    return AtomicFileWriter(std::move(file), std::move(target), std::move(temporary), std::move(listed), ownerError);
}

Result<void, WriteError> AtomicFileWriter::write(std::string_view bytes) {
    if (file_.get() < 0) return failure(WriteError::cannotWrite, EBADF);
    if (writeError_ == 0) writeError_ = writeAllToDescriptor(file_.get(), bytes);
    if (writeError_ != 0) return failure(WriteError::cannotWrite, writeError_);
    return {};
}

Result<void, WriteError> AtomicFileWriter::commit() {
    if (file_.get() < 0) return failure(WriteError::cannotWrite, EBADF);
    int error = writeError_;
    if (error == 0 && !syncFile(file_.get())) error = errno;
    if (file_.close() != 0 && error == 0) error = errno;
    if (error != 0) {
        removeTemporary();
        return failure(WriteError::cannotWrite, error);
    }
    const int folder = target_.folder.get();
    // A hard link made since the writer was opened would keep the old bytes under its own name.
    struct stat old {};
    if (::fstatat(folder, target_.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode) &&
        old.st_nlink > 1) {
        removeTemporary();
        return failure(WriteError::severalLinks, EMLINK);
    }
    if (::renameat(folder, temporary_.c_str(), folder, target_.name.c_str()) != 0) {
        error = errno;
        removeTemporary();
        return failure(WriteError::cannotReplace, error);
    }
    listed_.unlist();
    syncFolder(folder);
    return {};
}

void AtomicFileWriter::abandon() {
    if (file_.get() < 0) return;
    file_.close();
    removeTemporary();
}

// Removed before it is unlisted, so that a signal in between still finds it.
void AtomicFileWriter::removeTemporary() {
    ::unlinkat(target_.folder.get(), temporary_.c_str(), 0);
    listed_.unlist();
}

Result<void, WriteError> writeFileAtomically(const std::string& path, std::string_view bytes) {
    auto writer = AtomicFileWriter::open(path);
    if (!writer) return writer.error();
    if (auto written = writer->write(bytes); !written) return written;
    return writer->commit();
}

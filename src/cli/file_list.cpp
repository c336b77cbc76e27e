/*
 * Reads a file list in 64 KiB chunks and splits it into names at the separator byte, carrying a
 * name across chunks and handing it on as soon as its separator arrives. open refuses a list that
 * cannot be opened or is a folder. next calls fill whenever the buffer is used up; fill marks the
 * end of the list and records a read error, which next turns into one entry. begin_ and end_ keep
 * the unread part of the buffer between calls.
 */
#include "cli/file_list.h"

#include "io/file_read.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

std::string cannotRead(int error) { return std::string("cannot read file list: ") + std::strerror(error); }

// Whether a read would return at once: bytes, the end of the list, or an error are there.
bool readyNow(int fd) {
    pollfd ready{fd, POLLIN, 0};
    // A zero timeout makes poll only look; any nonzero result, an error included, counts as ready,
    // so beforeWaiting is not run then.
    return ::poll(&ready, 1, 0) != 0;
}

}  // namespace

Result<FileList, std::string> FileList::open(const FileListOption& option) {
    FileDescriptor fd(STDIN_FILENO, false);
    // With "-" the list is standard input; any other path is opened, and fstat then refuses a
    // folder with EISDIR.
    if (option.path != "-") {
        fd = FileDescriptor(openLongPath(AT_FDCWD, option.path, O_RDONLY | O_CLOEXEC | O_NOCTTY));
        if (fd.get() < 0) return failure(cannotRead(errno));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return failure(cannotRead(errno));
    if (S_ISDIR(info.st_mode)) return failure(cannotRead(EISDIR));
    return FileList(std::move(fd), option);
}

FileList::FileList(FileDescriptor fd, const FileListOption& option)
    : fd_(std::move(fd)),
      listName_(option.path),
      separator_(option.separator),
      buffer_(std::make_unique<char[]>(kBufferSize)) {}

bool FileList::fill(const std::function<void()>& beforeWaiting) {
    // After the end or an error, later calls return false at once without reading again.
    if (ended_) return false;
    if (!readyNow(fd_.get())) beforeWaiting();
    for (;;) {
        const ssize_t got = ::read(fd_.get(), buffer_.get(), kBufferSize);
        if (got > 0) {
            begin_ = 0;
            end_ = static_cast<std::size_t>(got);
            return true;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Standard input left non-blocking by whoever shares it: wait as a blocking read would.
            pollfd ready{fd_.get(), POLLIN, 0};
            // An infinite timeout waits until bytes are there; an interrupted poll also retries
            // the read, while another poll failure falls through and records the error.
            if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
        }
        if (got < 0) readError_ = errno;
        ended_ = true;
        return false;
    }
}

std::optional<FileList::Entry> FileList::next(const std::function<void()>& beforeWaiting) {
    for (;;) {
        std::string name;
        bool seen = false;     // some byte of this record was read
        bool tooLong = false;  // past kNameLimit: the rest is skipped, not kept
        bool separated = false;
        while (!separated) {
            // A record may span several chunks: the loop keeps appending until the separator is
            // found or the list ends.
            if (begin_ == end_ && !fill(beforeWaiting)) break;
            const char* const start = buffer_.get() + begin_;
            const char* const stop = buffer_.get() + end_;
            const char* const at = std::find(start, stop, separator_);
            separated = at != stop;
            // An empty but separated record still counts as seen, so an empty line gets a record
            // number, and a last name without a separator is still returned.
            seen = seen || at != start || separated;
            // Example: 100 KiB kept plus a 40 KiB piece before the separator makes 140 KiB, over
            // the 128 KiB limit, so the name is freed and the rest of the record is only skipped.
            if (!tooLong && name.size() + static_cast<std::size_t>(at - start) > kNameLimit) {
                tooLong = true;
                std::string().swap(name);
            }
            if (!tooLong) name.append(start, at);
            // begin_ steps past the separator, so the next record starts after it.
            begin_ = static_cast<std::size_t>(at - buffer_.get()) + (separated ? 1 : 0);
        }
        if (readError_ != 0) {
            const int error = std::exchange(readError_, 0);
            // A read error names the list itself rather than a record; readError_ is cleared, so
            // the next call finds the list ended and returns nothing.
            return Entry{listName_, cannotRead(error)};
        }
        if (!seen) return std::nullopt;
        const std::string where = listName_ + ":" + std::to_string(++records_);
        if (tooLong) return Entry{where, "name too long (over 128 KiB)"};
        if (separator_ == '\0') {
            if (name.empty()) return Entry{where, "invalid zero-length file name"};
            return Entry{std::move(name), {}};
        }
        // A CR just before the line feed is dropped; an empty line is then skipped, though
        // records_ has already counted it.
        if (!name.empty() && name.back() == '\r') name.pop_back();
        if (name.empty()) continue;
        if (name.find('\0') != std::string::npos)
            return Entry{where, "holds a NUL byte (a NUL-separated list is read with --files0-from)"};
        return Entry{std::move(name), {}};
    }
}

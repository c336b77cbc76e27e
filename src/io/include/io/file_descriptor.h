#pragma once

// A descriptor closed by its owner when it goes: one the caller opened, or one it only borrows.

#include <unistd.h>
#include <utility>

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd, bool owned = true) : fd_(fd), owned_(owned) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)), owned_(other.owned_) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            close();
            fd_ = std::exchange(other.fd_, -1);
            owned_ = other.owned_;
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { close(); }

    int get() const { return fd_; }
    // The close's own result: 0, or -1 with errno set (a descriptor not owned just lets go).
    int close() {
        const int fd = std::exchange(fd_, -1);
        return owned_ && fd >= 0 ? ::close(fd) : 0;
    }

private:
    int fd_ = -1;
    bool owned_ = true;
};

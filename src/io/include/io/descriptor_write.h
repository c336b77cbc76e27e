#pragma once

// Writing to a descriptor that stays where it is (standard output, a FIFO, a device): every write
// checked, nothing to replace.

#include "io/result.h"
#include "io/write_target.h"

#include <string_view>

// Writes all the bytes, across short writes and interruptions. 0, or the errno of the failure
// (ENOSPC when the descriptor takes nothing more).
int writeAllToDescriptor(int fd, std::string_view bytes);

// The same shape as AtomicFileWriter for a descriptor written in place: commit() only closes it
// when it was opened here. A closed pipe raises SIGPIPE as for any writer.
class DescriptorWriter {
public:
    // A descriptor of the caller's, left open.
    explicit DescriptorWriter(int fd) : fd_(fd), owned_(false) {}
    // An existing file that is not a regular one (a FIFO, a terminal, a device), opened for writing;
    // symbolic links are followed as findWriteTarget follows them.
    static Result<DescriptorWriter, WriteError> open(const std::string& path);

    DescriptorWriter(DescriptorWriter&& other) noexcept;
    DescriptorWriter& operator=(DescriptorWriter&& other) noexcept;
    DescriptorWriter(const DescriptorWriter&) = delete;
    DescriptorWriter& operator=(const DescriptorWriter&) = delete;
    ~DescriptorWriter();

    Result<void, WriteError> write(std::string_view bytes);
    Result<void, WriteError> commit();
    void abandon();

private:
    DescriptorWriter(int fd, bool owned) : fd_(fd), owned_(owned) {}

    int fd_;
    bool owned_;
    int writeError_ = 0;
};

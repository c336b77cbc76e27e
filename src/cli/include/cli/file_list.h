#pragma once

#include "cli/options.h"
#include "io/file_descriptor.h"
#include "io/result.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The paths of --files-from (one a line) or --files0-from (NUL-separated), read as they come: each
// name is handed on once its separator is read, while the rest of the list may still be on its way,
// and memory stays the same however long the list is.
//  - Names are taken as given (a relative one from the working folder, "-" is a file of that name).
//  - --files-from: a CR before the line feed is dropped (lists written with CR LF), empty lines are
//    skipped, a line holding a NUL byte is refused.
//  - --files0-from: an empty name is refused, as GNU du and wc refuse it.
//  - A name longer than kNameLimit is refused and the list goes on after it.
class FileList {
public:
    // As much as the kernel takes in one command-line argument: a list names what a command line could.
    static constexpr std::size_t kNameLimit = 128 * 1024;

    // The list named by the option, opened as cat opens a file (a FIFO waits for its writer); a
    // message for the user when it cannot be read.
    static Result<FileList, std::string> open(const FileListOption& option);

    struct Entry {
        std::string name;     // the path; with a problem, where it is: "LIST:N" (record N), or "LIST"
        std::string problem;  // when set: no path, this is what went wrong
    };
    // The next entry, or nothing at the end of the list (a read error comes as an entry, and ends
    // it). `beforeWaiting` runs each time the list has no more bytes ready and the read would wait
    // for them.
    std::optional<Entry> next(const std::function<void()>& beforeWaiting);

private:
    FileList(FileDescriptor fd, const FileListOption& option);
    // Reads more of the list into the buffer: false at its end or after a read error (readError_).
    bool fill(const std::function<void()>& beforeWaiting);

    FileDescriptor fd_;
    std::string listName_;
    char separator_;
    std::unique_ptr<char[]> buffer_;
    std::size_t begin_ = 0, end_ = 0;  // what is read and not taken yet
    std::size_t records_ = 0;
    bool ended_ = false;
    int readError_ = 0;
};

#pragma once

#include "io/file_descriptor.h"
#include "io/result.h"

#include <fcntl.h>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

enum class ReadError { cannotOpen, notAFile, notRegular, tooLarge, outOfMemory };

// A file's content: `size` bytes at `data` (left uninitialised past them, so reading costs no fill).
struct FileBytes {
    std::shared_ptr<char[]> data;
    std::size_t size = 0;

    std::string_view view() const { return {data.get(), size}; }
};

// Which kinds of file a read accepts besides regular files. Anything else (a device, a socket
// named in the file system) is refused as notRegular before a byte is read.
enum class FileKinds {
    regular,                // what a folder walk finds: nothing else is ever opened
    regularOrPipe,          // a file named by the user: also a FIFO, or a pipe handed in
    regularPipeOrTerminal,  // a password file: also a terminal to type it on
};

// Where a file is read from: `path` relative to the folder `folderFd` holds open (or to the working
// folder), of any length; or, with `fd` set, a descriptor the caller owns (standard input), which is
// read from where it stands and never closed.
struct FileLocation {
    std::string path;
    int folderFd = AT_FDCWD;
    int fd = -1;
    // The name was listed as a file of its own, not a symbolic link (a folder walk saw it so): a
    // link found there now is not followed, and the read fails as notRegular.
    bool listedAsFile = false;
};

// Reads a whole file of at most `limit` bytes. A larger one is rejected after at most limit + 1
// bytes were read, whatever size it reports, so an endless pipe or a huge sparse file costs no
// memory. Pipes and FIFOs are read to their end, a terminal to the end of its first line; opening
// never waits for a FIFO's writer, and a descriptor's blocking mode is never changed (a read that
// would block waits in poll instead). What the path names is looked at through a descriptor that
// opens nothing (O_PATH) and only then opened, through that descriptor: a file of a kind not
// accepted is never opened, even when its name changes meanwhile (opening a device can have effects
// of its own: a new pseudo-terminal, a tape rewound). Only a character device, when a terminal is
// accepted, is opened to find out whether it is one. A name listed as a file is opened at once,
// without following a link (see FileLocation::listedAsFile), and judged on the descriptor.
// `acceptFirstByte`, when given, is asked about the first byte as soon as it arrives; a false
// answer ends the read early (the bytes read so far are returned).
// The errno of a failed open or read comes with cannotOpen (EISDIR with notAFile, ENOMEM with
// outOfMemory: the buffer could not be had).
Result<FileBytes, ReadError> readFileBytes(const FileLocation& file, std::size_t limit, FileKinds kinds,
                                           bool (*acceptFirstByte)(unsigned char) = nullptr);
// The same for a path; only regular files are accepted.
Result<FileBytes, ReadError> readFileBytes(const std::string& path, std::size_t limit,
                                           bool (*acceptFirstByte)(unsigned char) = nullptr);

// A file read piece by piece, for a caller that holds only a piece at a time: any size, an endless
// pipe too. Pipes and FIFOs are read as readFileBytes reads them, a terminal to its end of file.
class FileReader {
public:
    // Up to `size` bytes into `into`: how many, 0 at the end of the file; cannotOpen with the
    // errno of a failed read.
    Result<std::size_t, ReadError> read(char* into, std::size_t size);
    // For a caller that treats a terminal as one (to turn its echo off).
    int descriptor() const { return fd_.get(); }

private:
    friend Result<FileReader, ReadError> openFileReader(const FileLocation& file, FileKinds kinds);
    explicit FileReader(FileDescriptor fd) : fd_(std::move(fd)) {}

    FileDescriptor fd_;
};
// Opens a file for FileReader after the checks of readFileBytes (failing as it fails).
Result<FileReader, ReadError> openFileReader(const FileLocation& file, FileKinds kinds);

// open(2) for a path of any length: one longer than the kernel takes at once is opened folder by
// folder from `folderFd`. Symbolic links are followed as open(2) follows them.
int openLongPath(int folderFd, const std::string& path, int flags);

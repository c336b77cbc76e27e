#pragma once

// Finding the file a write is meant for: the folder it sits in, held open, and its name there, with
// the symbolic links on the way followed as the kernel follows them for open(2).

#include "io/file_descriptor.h"
#include "io/result.h"

#include <sys/stat.h>
#include <optional>
#include <string>

// Why a file could not be written; the errno comes with each.
enum class WriteError {
    badTarget,          // an empty path, an unreachable folder, or a target that is not a regular file
    untrustedLink,      // a symbolic link the kernel's protection of sticky folders would not follow
    refusedTarget,      // the caller's own check refused the file found (see AtomicFileWriter::open)
    severalLinks,       // the target has other hard links, which replacing it would split
    folderNotWritable,  // no new file can be made beside the target, though the target is writable
    cannotCreate,       // the temporary file beside the target
    cannotWrite,        // writing or flushing the temporary file
    cannotReplace,      // renaming it over the target
};

struct WriteTarget {
    FileDescriptor folder;  // O_PATH
    std::string name;       // one component
    // What is there now (lstat), when anything is: no symbolic link, but for the /proc case below.
    std::optional<struct stat> file;
};

// Looks the path up one component at a time, following every symbolic link on the way, in the
// folders and at the end (at most 40 of them, as the kernel does), each relative to the folder it
// sits in. A link in a world-writable sticky folder (/tmp) is followed only when it belongs to us
// or to the folder's owner, the rule the kernel applies with fs.protected_symlinks to every link
// of a path, so that nobody can plant one there to have us write where they cannot; it is applied
// whatever that setting is. Each component is looked at and opened as one step (O_PATH), so what
// was judged is what is used. Links in /proc are left for the kernel to follow; one of
// /proc/PID/fd that names no path (a pipe, a socket) ends the lookup: `file` is then that link.
Result<WriteTarget, WriteError> findWriteTarget(const std::string& path);

// Whether `path`, followed to its end, names the file the target found (the same device and inode).
bool isFileFound(const std::string& path, const WriteTarget& target);

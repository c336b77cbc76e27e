#pragma once

// Finding the file a write is meant for: the folder it sits in, held open, and its name there, with
// the symbolic links of the last component followed as the kernel follows them for open(2).

#include "io/file_descriptor.h"
#include "io/result.h"

#include <sys/stat.h>
#include <optional>
#include <string>

// Why a file could not be written; the errno comes with each.
enum class WriteError {
    badTarget,          // an empty path, an unreachable folder, or a target that is not a regular file
    untrustedLink,      // a symbolic link the kernel's protection of sticky folders would not follow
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

// Follows the last component while it is a symbolic link (at most 40 of them, as the kernel does),
// each relative to the folder it sits in. A link in a world-writable sticky folder (/tmp) is
// followed only when it belongs to us or to the folder's owner, the rule the kernel applies with
// fs.protected_symlinks, so that nobody can plant one there to have us write where they cannot;
// it is applied whatever that setting is. The folders on the way are opened, so the kernel
// follows their links by its own rules. A link of /proc/PID/fd that names no path (a pipe, a
// socket) is left for the kernel to follow: `file` is then that link.
Result<WriteTarget, WriteError> findWriteTarget(const std::string& path);

#pragma once

// Writing a whole file so that readers see either the old bytes or all of the new ones.

#include "io/result.h"

#include <string>
#include <string_view>

// Why a file could not be written; the errno comes with each.
enum class WriteError {
    badTarget,      // an empty path, or a target that exists but is not a regular file
    cannotCreate,   // the temporary file beside the target
    cannotWrite,    // writing or flushing the temporary file
    cannotReplace,  // renaming it over the target
};

// Writes a new version of a file piece by piece: the bytes go to a temporary file in the target's
// folder, and commit() flushes it to disk and renames it over the target in one step. Until then,
// and whenever anything fails, the target keeps its old bytes; an uncommitted writer removes its
// temporary file when abandoned or destroyed.
// A new file gets 0666 less the umask, like a plain create; an existing one keeps its mode.
// A symbolic link is followed and the file it names is replaced.
class AtomicFileWriter {
public:
    static Result<AtomicFileWriter, WriteError> open(const std::string& path);

    AtomicFileWriter(AtomicFileWriter&& other) noexcept;
    AtomicFileWriter& operator=(AtomicFileWriter&& other) noexcept;
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter();

    Result<void, WriteError> write(std::string_view bytes);
    // After a failed write nothing more is written and commit fails too. Either way the writer is
    // finished afterwards.
    Result<void, WriteError> commit();
    void abandon();

private:
    AtomicFileWriter(int fd, std::string temporary, std::string target, std::string folder);

    int fd_ = -1;
    std::string temporary_;
    std::string target_;
    std::string folder_;
    int writeError_ = 0;
};

// The whole file at once, through an AtomicFileWriter.
Result<void, WriteError> writeFileAtomically(const std::string& path, std::string_view bytes);

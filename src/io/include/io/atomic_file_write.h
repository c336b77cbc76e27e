#pragma once

// Writing a whole file so that readers see either the old bytes or all of the new ones.

#include "io/file_descriptor.h"
#include "io/result.h"
#include "io/temporary_files.h"
#include "io/write_target.h"

#include <functional>
#include <string>
#include <string_view>

// Who may read a file made new (an existing one keeps its own permissions).
enum class NewFileAccess {
    byUmask,    // 0666 less the umask, like a plain create
    ownerOnly,  // 0600 less the umask: secret content
};

// Writes a new version of a file piece by piece: the bytes go to a temporary file in the target's
// folder, and commit() flushes it to disk and renames it over the target in one step. Until then,
// and whenever anything fails, the target keeps its old bytes; an uncommitted writer removes its
// temporary file when abandoned or destroyed, and a signal that ends the program removes it too
// (see ListedTemporary).
// The new file keeps what the old one was: its permission bits, owner and group (the owner only
// when we may give it away; see ownerError()). A file with other hard links is refused, since
// replacing it would leave them holding the old bytes; its links are counted again just before the
// replacing, so one made meanwhile is not split either. The target is found by findWriteTarget:
// symbolic links are followed as the kernel follows them.
class AtomicFileWriter {
public:
    // Whether the caller refuses to replace the file found: checked first, before anything is made.
    using TargetCheck = std::function<bool(const WriteTarget& target)>;

    static Result<AtomicFileWriter, WriteError> open(const std::string& path,
                                                     NewFileAccess access = NewFileAccess::byUmask,
                                                     const TargetCheck& refuse = {});

    AtomicFileWriter(AtomicFileWriter&& other) noexcept = default;
    AtomicFileWriter& operator=(AtomicFileWriter&& other) noexcept;
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter();

    Result<void, WriteError> write(std::string_view bytes);
    // After a failed write nothing more is written and commit fails too. Either way the writer is
    // finished afterwards.
    Result<void, WriteError> commit();
    void abandon();
    // Why the old file's owner and group could not be given to the new one (EPERM for anybody but
    // root, when the old file was someone else's); 0 when they were, or when there was no old file.
    int ownerError() const { return ownerError_; }

private:
    AtomicFileWriter(FileDescriptor file, WriteTarget target, std::string temporary, ListedTemporary listed,
                     int ownerError);
    void removeTemporary();

    FileDescriptor file_;
    WriteTarget target_;
    std::string temporary_;
    ListedTemporary listed_;
    int ownerError_ = 0;
    int writeError_ = 0;
};

// The whole file at once, through an AtomicFileWriter.
Result<void, WriteError> writeFileAtomically(const std::string& path, std::string_view bytes);

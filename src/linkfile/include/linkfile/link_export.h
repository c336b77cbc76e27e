#pragma once

// Writing an export file, shared by the desktop program and the command line: links are added one
// at a time, their lines built, encrypted and written as they come, and the file replaces the old
// one only on commit (see AtomicFileWriter).

#include "io/atomic_file_write.h"
#include "io/descriptor_write.h"
#include "io/file_read.h"
#include "io/result.h"
#include "linkfile/rc4.h"
#include "text/text_sink.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

enum class ExportError {
    outOfMemory,        // the export's buffer could not be had
    cannotSave,         // opening, writing or replacing the file failed (the errno comes with it)
    untrustedLink,      // the target is a symbolic link planted in a sticky folder (see findWriteTarget)
    severalLinks,       // the target has other hard links, which replacing it would split
    folderNotWritable,  // the target could be written in place, but no new file made beside it
    torrentFile,        // the target is a torrent file or one of the inputs (see ExportSources)
};

// What the links of an export come from. An export never replaces a torrent file: not one named
// "*.torrent" (in any letter case; the name given or the one a link leads to), which is what a
// mistyped `--export *.torrent` names, not one of the inputs under whatever name (the same file,
// through a hard or symbolic link), not a file that reads as a torrent. A file a walk of an input
// folder would convert is named "*.torrent", and another name for it is a hard link (refused
// anyway) or is followed to that name.
struct ExportSources {
    std::vector<std::string> inputs;  // files and folders; "/dev/stdin" for standard input
    // Whether the file at `location` is a torrent as the program reads one (this library reads none).
    std::function<bool(const FileLocation& location)> readsAsTorrent;
};

// Whether an export written through `fd` (standard output or another descriptor of the caller's),
// given as `path` ("-" for standard output), would write over a torrent file, as ExportSources says:
// `path` is named "*.torrent", or the descriptor writes into a regular file that is one of the
// inputs or reads as a torrent (appended to, or opened without truncating it).
bool writesOverTorrent(int fd, const std::string& path, const ExportSources& sources);

class LinkExport {
public:
    // `withNames`: "[name]link" lines; `key`: encrypt the whole file with it (RC4), and make a new
    // file readable by its owner alone.
    static Result<LinkExport, ExportError> open(const std::string& path, bool withNames,
                                                const std::optional<std::string>& key, const ExportSources& sources);
    // The same written in place, through a descriptor of the caller's (standard output) or into an
    // existing file that is not a regular one (a FIFO, a device): nothing is replaced there.
    static Result<LinkExport, ExportError> openInPlace(DescriptorWriter writer, bool withNames,
                                                       const std::optional<std::string>& key);
    static Result<LinkExport, ExportError> openInPlace(const std::string& path, bool withNames,
                                                       const std::optional<std::string>& key);

    // `name` as the link table holds it (GB18030 bytes).
    Result<void, ExportError> add(std::string_view name, std::string_view link);
    // The same with a link that writes itself in pieces: the line goes out in pieces as it is made,
    // so that a long name or link never needs more than the export's buffer.
    Result<void, ExportError> add(std::string_view name, TextSource link);
    // Writes what is still buffered and puts the file in place. The export is finished afterwards.
    Result<void, ExportError> commit();
    // Leaves the old file as it was.
    void abandon();
    std::size_t linkCount() const { return linkCount_; }
    // Why a replaced file's owner could not be kept (see AtomicFileWriter::ownerError), else 0.
    int ownerError() const;

private:
    using Writer = std::variant<AtomicFileWriter, DescriptorWriter>;
    LinkExport(Writer writer, bool withNames, const std::optional<std::string>& key, std::string buffer);
    static Result<LinkExport, ExportError> start(Writer writer, bool withNames, const std::optional<std::string>& key);
    Result<void, ExportError> flush();
    // Appends to the buffer, written out each time it holds kWriteSize; a failed write is kept in
    // writeFailure_ and ends the appending.
    void append(std::string_view piece);

    Writer writer_;
    bool withNames_;
    std::optional<Rc4Stream> cipher_;
    std::string buffer_;
    std::size_t linkCount_ = 0;
    std::optional<Failure<ExportError>> writeFailure_;
};

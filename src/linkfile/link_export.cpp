/*
 * Writes exported links, each optionally preceded by its bracketed name and ended by
 * kExportLineEnd, either to a new file that replaces the target only on commit or to a file
 * already open through a descriptor. Every open and openInPlace goes through start. add pushes
 * each line's pieces through append into one buffer of fixed capacity. flush runs when the buffer
 * fills and at commit: it encrypts the buffer in place when a key was given, then hands it to
 * whichever writer the variant holds. The first write failure is kept and returned by every later
 * add, and the target checks refuse to write over an input or over anything named or read as a
 * torrent.
 */
#include "linkfile/link_export.h"

#include "io/folder_walk.h"
#include "linkfile/export_text.h"

#include <sys/stat.h>

#include <algorithm>
#include <new>
#include <string>
#include <utility>

namespace {

// Lines are written in pieces of about this size, so an export of any length needs no more memory.
constexpr std::size_t kWriteSize = 64 * 1024;

// Maps a writer failure onto the export's own codes and keeps the system error. A refused target
// is reported as a torrent file; a bad target or a failed create, write or replace becomes
// cannotSave.
Failure<ExportError> saveFailure(const Failure<WriteError>& failed) {
    switch (failed.code) {
    case WriteError::untrustedLink:
        return failure(ExportError::untrustedLink, failed.systemError);
    case WriteError::severalLinks:
        return failure(ExportError::severalLinks, failed.systemError);
    case WriteError::folderNotWritable:
        return failure(ExportError::folderNotWritable, failed.systemError);
    case WriteError::refusedTarget:
        return failure(ExportError::torrentFile, failed.systemError);
    case WriteError::badTarget:
    case WriteError::cannotCreate:
    case WriteError::cannotWrite:
    case WriteError::cannotReplace:
        break;
    }
    return failure(ExportError::cannotSave, failed.systemError);
}

// The text after the last slash, or the whole path when there is none: "out/a.torrent" gives
// "a.torrent".
std::string_view lastComponent(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Whether the file `target` found is a regular one that is one of the inputs or, read at `content`,
// a torrent.
bool isInputOrTorrent(const WriteTarget& target, const FileLocation& content, const ExportSources& sources) {
    // A target that does not exist yet, or is not a regular file, is never refused. The content
    // test runs only when no input matches, and only when a reader was supplied.
    if (!target.file || !S_ISREG(target.file->st_mode)) return false;
    for (const std::string& input : sources.inputs) {
        if (isFileFound(input, target)) return true;
    }
    return sources.readsAsTorrent && sources.readsAsTorrent(content);
}

bool isTorrentFile(const std::string& path, const WriteTarget& target, const ExportSources& sources) {
    if (isTorrentFileName(lastComponent(path)) || isTorrentFileName(target.name)) return true;
    // This is the refusal test given to AtomicFileWriter::open. Both the caller's path and the
    // name the writer resolved are checked by name, then the existing file is read under that name
    // in the folder the writer holds.
    return isInputOrTorrent(target, FileLocation{target.name, target.folder.get(), -1, true}, sources);
}

}  // namespace

// For a descriptor the caller already opened. The name check is skipped for "-", and when fstat
// fails the target is not reported as a torrent.
bool writesOverTorrent(int fd, const std::string& path, const ExportSources& sources) {
    if (path != "-" && isTorrentFileName(lastComponent(path))) return true;
    WriteTarget target;
    struct stat info {};
    if (::fstat(fd, &info) != 0) return false;
    target.file = info;
    // Read through a descriptor of our own: the caller's may be open for writing only.
    return isInputOrTorrent(target, FileLocation{"/proc/self/fd/" + std::to_string(fd)}, sources);
}

LinkExport::LinkExport(Writer writer, bool withNames, const std::optional<std::string>& key, std::string buffer)
    : writer_(std::move(writer)), withNames_(withNames), buffer_(std::move(buffer)) {
    // Without a key no cipher exists, and flush writes the bytes as they are.
    if (key) cipher_.emplace(*key);
}

Result<LinkExport, ExportError> LinkExport::open(const std::string& path, bool withNames,
                                                 const std::optional<std::string>& key, const ExportSources& sources) {
    // An encrypted export is created readable by its owner only; a plain one follows the process
    // umask.
    auto writer =
        AtomicFileWriter::open(path, key ? NewFileAccess::ownerOnly : NewFileAccess::byUmask,
                               [&](const WriteTarget& target) { return isTorrentFile(path, target, sources); });
    if (!writer) return saveFailure(writer.error());
    return start(Writer(std::move(*writer)), withNames, key);
}

Result<LinkExport, ExportError> LinkExport::openInPlace(const std::string& path, bool withNames,
                                                        const std::optional<std::string>& key) {
    // Writes into the existing file through a descriptor, without the target checks that open
    // makes.
    auto writer = DescriptorWriter::open(path);
    if (!writer) return saveFailure(writer.error());
    return start(Writer(std::move(*writer)), withNames, key);
}

Result<LinkExport, ExportError> LinkExport::openInPlace(DescriptorWriter writer, bool withNames,
                                                        const std::optional<std::string>& key) {
    return start(Writer(std::move(writer)), withNames, key);
}

Result<LinkExport, ExportError> LinkExport::start(Writer writer, bool withNames,
                                                  const std::optional<std::string>& key) {
    // The buffer first: without it nothing may replace the old file.
    std::string buffer;
    try {
        buffer.reserve(kWriteSize);
    } catch (const std::bad_alloc&) {
        // Whichever writer the variant holds is given up before returning, so a failed start
        // leaves the old file as it was.
        std::visit([](auto& open) { open.abandon(); }, writer);
        return failure(ExportError::outOfMemory);
    }
    return LinkExport(std::move(writer), withNames, key, std::move(buffer));
}

Result<void, ExportError> LinkExport::add(std::string_view name, std::string_view link) {
    return add(name, [link](TextSink piece) { piece(link); });
}

Result<void, ExportError> LinkExport::add(std::string_view name, TextSource link) {
    // After one failed write the export accepts nothing more; each later add returns that same
    // failure.
    if (writeFailure_) return *writeFailure_;
    try {
        if (withNames_) {
            append("[");
            writeExportLineName(name, [this](std::string_view piece) { append(piece); });
            append("]");
        }
        link([this](std::string_view piece) { append(piece); });
        append(kExportLineEnd);
    } catch (const std::bad_alloc&) {
        // Running out of memory midway leaves part of a line in the buffer, so the whole export is
        // given up rather than continued.
        abandon();
        return failure(ExportError::outOfMemory);
    }
    // append records a failed flush instead of returning it, so the failure is checked only once
    // the whole line has been passed on. linkCount_ counts only lines that got this far.
    if (writeFailure_) return *writeFailure_;
    ++linkCount_;
    return {};
}

void LinkExport::append(std::string_view piece) {
    while (!writeFailure_ && !piece.empty()) {
        // Never past the room reserved at the start: the buffer does not grow.
        const std::size_t taken = std::min(piece.size(), kWriteSize - buffer_.size());
        buffer_.append(piece.substr(0, taken));
        piece.remove_prefix(taken);
        if (buffer_.size() < kWriteSize) return;
        if (auto flushed = flush(); !flushed) writeFailure_ = flushed.error();
    }
}

Result<void, ExportError> LinkExport::flush() {
    // The cipher keeps its stream position between calls, so encrypting in pieces gives the same
    // bytes as encrypting the whole export at once.
    if (cipher_) cipher_->apply(buffer_.data(), buffer_.size());
    auto written = std::visit([this](auto& writer) { return writer.write(buffer_); }, writer_);
    // The buffer is emptied even when the write failed.
    buffer_.clear();
    if (!written) {
        abandon();
        return saveFailure(written.error());
    }
    return {};
}

Result<void, ExportError> LinkExport::commit() {
    // The last, partly filled buffer is written before the writer commits; when nothing is
    // buffered, an empty write is made.
    if (auto flushed = flush(); !flushed) return flushed;
    auto committed = std::visit([](auto& writer) { return writer.commit(); }, writer_);
    if (!committed) return saveFailure(committed.error());
    return {};
}

// Only the file-replacing writer reports an owner error; a descriptor writer gives 0.
int LinkExport::ownerError() const {
    const auto* file = std::get_if<AtomicFileWriter>(&writer_);
    return file ? file->ownerError() : 0;
}

void LinkExport::abandon() {
    std::visit([](auto& writer) { writer.abandon(); }, writer_);
}

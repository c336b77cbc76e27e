#include "cli/cli.h"

#include "bt2magnet/version.h"
#include "cli/descriptor_output.h"
#include "cli/export_target.h"
#include "cli/file_list.h"
#include "cli/job_count.h"
#include "cli/options.h"
#include "cli/ordered_conversion.h"
#include "cli/password.h"
#include "cli/progress_line.h"
#include "cli/record_format.h"
#include "cli/seen_hashes.h"
#include "cli/terminal_text.h"
#include "io/descriptor_write.h"
#include "io/file_read.h"
#include "io/folder_walk.h"
#include "linkfile/link_export.h"
#include "linkfile/link_file.h"
#include "text/text_encoding.h"
#include "torrent/load_reason.h"
#include "torrent/torrent_facts.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <ostream>
#include <utility>

namespace {

// Hands the files a walk finds to the conversion as they are found; what the walk cannot reach
// takes its place in the output order as a failure.
class WalkFeed final : public FolderVisitor {
public:
    WalkFeed(OrderedConversion& conversion, ProgressLine& progress, const bool& stopped)
        : conversion_(conversion), progress_(progress), stopped_(stopped) {}

    bool shouldStop() override { return stopped_; }
    void enterFolder(const std::string& folder) override { progress_.searching(folder, found_); }
    void torrentFile(const FoundFile& file) override {
        ++found_;
        ConversionInput input{file.path, file.location(), FileKinds::regular, file.folder, {}, false};
        if (file.kind == FoundFile::Kind::notRegular) input.failure = "not a regular file";
        if (file.kind == FoundFile::Kind::unreachable)
            input.failure = std::string("cannot open: ") + std::strerror(file.error);
        conversion_.add(std::move(input));
    }
    void unreadableFolder(const std::string& folder, int error) override {
        conversion_.add({folder,
                         {},
                         FileKinds::regular,
                         nullptr,
                         std::string("cannot read folder: ") + std::strerror(error),
                         false});
    }

private:
    OrderedConversion& conversion_;
    ProgressLine& progress_;
    const bool& stopped_;
    std::size_t found_ = 0;
};

// Two runs of 32 a job, so that each worker finds its next run waiting. Files waiting for a worker
// may each hold their folder open: their number stays well inside the descriptor limit, next to the
// walk's own folders and the files being read.
std::size_t conversionWindow(unsigned jobs) {
    rlimit limit{};
    const std::size_t wanted = 64 * static_cast<std::size_t>(jobs);
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return wanted;
    constexpr std::size_t kReserved = 48;  // standard streams, the walk's folders, the odd library file
    const auto available = static_cast<std::size_t>(limit.rlim_cur);
    const std::size_t spare = available > kReserved + jobs ? available - kReserved - jobs : 1;
    return std::clamp<std::size_t>(spare, 1, wanted);
}

// Whether reading the file may keep us waiting for more bytes: anything but a regular file (a FIFO, a
// pipe, a terminal), and what cannot be looked at now.
bool mayWait(const struct stat* info) { return !info || !S_ISREG(info->st_mode); }

bool inputMayWait(const std::string& path) {
    struct stat info {};
    return mayWait(::stat(path.c_str(), &info) == 0 ? &info : nullptr);
}

bool standardInputMayWait() {
    struct stat info {};
    return mayWait(::fstat(STDIN_FILENO, &info) == 0 ? &info : nullptr);
}

std::string shown(const std::string& path) { return escapedForTerminal(path); }

int reportWriteError(const std::ostream& out, std::ostream& err) {
    err << "bt2magnet: write error: " << std::strerror(writeFailure(out)) << '\n';
    return 1;
}

std::string describeReadFailure(const Failure<ReadError>& failed) {
    switch (failed.code) {
    case ReadError::tooLarge:
        return "too large";
    case ReadError::notRegular:
        return "not a regular file";
    case ReadError::outOfMemory:
        return "out of memory";
    case ReadError::cannotOpen:
    case ReadError::notAFile:
        break;
    }
    return std::string("cannot open: ") + std::strerror(failed.systemError);
}

// The text is written as it is decrypted, a piece at a time, so that a file of any size costs the
// same memory. What was written before a failure stays written.
int decrypt(const CliOptions& options, const std::string& password, std::ostream& out, std::ostream& err,
            CliTerminals terminals) {
    const std::string& path = *options.decryptFile;
    const FileLocation location = path == "-" ? FileLocation{"-", AT_FDCWD, STDIN_FILENO} : FileLocation{path};
    auto reader = openFileReader(location, FileKinds::regularOrPipe);
    if (!reader) {
        err << "bt2magnet: " << shown(path) << ": " << describeReadFailure(reader.error()) << '\n';
        return 1;
    }
    const auto decrypted = decryptLinkText([&reader](char* into, std::size_t size) { return reader->read(into, size); },
                                           passwordKey(password),
                                           [&out, &terminals](std::string_view text) {
                                               out << (terminals.out ? controlsReplaced(text) : text) << std::flush;
                                               return static_cast<bool>(out);
                                           });
    if (decrypted) return 0;
    switch (decrypted.error().code) {
    case DecryptError::cannotWrite:
        return reportWriteError(out, err);
    case DecryptError::cannotRead:
        err << "bt2magnet: " << shown(path) << ": read error: " << std::strerror(decrypted.error().systemError) << '\n';
        return 1;
    case DecryptError::outOfMemory:
        break;
    }
    err << "bt2magnet: " << shown(path) << ": out of memory\n";
    return 1;
}

// The export, opened where its target says: through standard output or another descriptor, into
// a FIFO or device in place, or as a file replaced in one step.
Result<LinkExport, ExportError> openExport(const CliOptions& options, const ExportTarget& target,
                                           const std::optional<std::string>& password) {
    const std::string& path = *options.exportFile;
    const std::optional<std::string> key = password ? std::optional(passwordKey(*password)) : std::nullopt;
    ExportSources sources{{}, [](const FileLocation& at) { return readTorrentFacts(at, FileKinds::regular).ok(); }};
    for (const std::string& input : options.paths) sources.inputs.push_back(input == "-" ? "/dev/stdin" : input);
    switch (target.kind) {
    case ExportTarget::Kind::standardOutput:
    case ExportTarget::Kind::descriptor: {
        const int fd = target.kind == ExportTarget::Kind::standardOutput ? STDOUT_FILENO : target.fd;
        if (writesOverTorrent(fd, path, sources)) return failure(ExportError::torrentFile);
        return LinkExport::openInPlace(DescriptorWriter(fd), options.exportNames, key);
    }
    case ExportTarget::Kind::inPlace:
        return LinkExport::openInPlace(path, options.exportNames, key);
    case ExportTarget::Kind::file:
        break;
    }
    return LinkExport::open(path, options.exportNames, key, sources);
}

std::string describeExportFailure(const Failure<ExportError>& failed) {
    // Files we may write but not replace: the shell can open them for us.
    const std::string inPlaceHint =
        "; to write into the file itself, use '--export -' with standard output redirected to it";
    switch (failed.code) {
    case ExportError::outOfMemory:
        return "out of memory";
    case ExportError::untrustedLink:
        return "a symbolic link in a world-writable sticky folder, owned by neither this user nor the folder's owner: "
               "not followed";
    case ExportError::severalLinks:
        return "the file has other hard links, which replacing it would split" + inPlaceHint;
    case ExportError::folderNotWritable:
        return "its folder is not writable" + inPlaceHint;
    case ExportError::torrentFile:
    case ExportError::cannotSave:
        break;
    }
    return std::strerror(failed.systemError);
}

void reportExportFailure(const CliOptions& options, const Failure<ExportError>& failed, std::ostream& err) {
    err << "bt2magnet: cannot save " << shown(*options.exportFile) << ": " << describeExportFailure(failed) << '\n';
}

std::string countOf(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// What the run's inputs came to, for its last line on stderr.
struct RunCounts {
    std::size_t tried = 0;  // every input, named or found by a walk, and every folder that could not be read
    std::size_t failed = 0;
    std::size_t duplicates = 0;  // left out by --unique
};

// The summary: how many inputs failed of how many, and how many duplicates --unique left out;
// nothing when neither happened.
void writeSummary(const RunCounts& counts, std::ostream& err) {
    if (counts.failed == 0 && counts.duplicates == 0) return;
    err << "bt2magnet: ";
    if (counts.failed > 0)
        err << counts.failed << " of " << countOf(counts.tried, "input", "inputs") << " could not be converted";
    if (counts.failed > 0 && counts.duplicates > 0) err << ", ";
    if (counts.duplicates > 0) err << countOf(counts.duplicates, "duplicate", "duplicates") << " skipped";
    err << '\n';
}

}  // namespace

int runCli(int argc, char** argv, std::ostream& out, std::ostream& err, CliTerminals terminals,
           ProgressTiming progressTiming) {
    const auto parsed = parseCliOptions(argc, argv);
    if (!parsed) {
        err << "bt2magnet: " << escapedForTerminal(parsed.error().code)
            << "\nTry 'bt2magnet --help' for more information.\n";
        return 2;
    }
    const CliOptions& options = *parsed;
    if (options.help || options.version) {
        out << (options.help ? kCliUsage : "bt2magnet " BT2MAGNET_VERSION "\n") << std::flush;
        return out ? 0 : reportWriteError(out, err);
    }
    // A list that cannot be read ends the run before anything is asked for or written.
    std::optional<FileList> list;
    if (options.fileList) {
        auto opened = FileList::open(*options.fileList);
        if (!opened) {
            err << "bt2magnet: " << shown(options.fileList->path) << ": " << opened.error().code << '\n';
            return 1;
        }
        list.emplace(std::move(*opened));
    }
    std::optional<std::string> password;
    if (options.passwordFile || options.passwordEnv || options.askPassword) {
        auto read = readPassword(options);
        if (!read) {
            err << "bt2magnet: " << escapedForTerminal(read.error().code) << '\n';
            return 2;
        }
        password = std::move(*read);
    }
    if (options.decryptFile) return decrypt(options, *password, out, err, terminals);

    // The export is written while the torrents are converted; a file replaces the old one at the end,
    // and only when every input was converted: it is never replaced with less than was asked for.
    std::optional<LinkExport> exported;
    std::optional<Failure<ExportError>> exportFailure;
    const ExportTarget target = options.exportFile ? exportTargetOf(*options.exportFile) : ExportTarget{};
    const bool exportToStdout = target.kind == ExportTarget::Kind::standardOutput;
    const std::string exportName = !options.exportFile ? std::string()
                                   : exportToStdout    ? "standard output"
                                                       : shown(*options.exportFile);
    const bool replacesFile = target.kind == ExportTarget::Kind::file;
    RunCounts counts;
    SeenHashes seen;
    if (options.exportFile) {
        auto opened = openExport(options, target, password);
        if (!opened && opened.error().code == ExportError::torrentFile) {
            err << "bt2magnet: refusing to write links over a torrent file: " << exportName << '\n';
            return 2;
        }
        if (!opened) {
            reportExportFailure(options, opened.error(), err);
            return 1;
        }
        exported.emplace(std::move(*opened));
    }

    int status = 0;
    bool outputFailed = false;
    ProgressLine progress(terminals.err ? &err : nullptr, progressTiming);
    const unsigned jobs = options.jobs ? options.jobs : defaultJobCount();
    // The other formats do without what a json record shows besides the link.
    const TrackerUrls trackers = options.format == OutputFormat::json ? TrackerUrls::collectedWithMetainfo
                                 : options.fullLinks                  ? TrackerUrls::collected
                                                                      : TrackerUrls::leftOut;
    OrderedConversion conversion(
        jobs, conversionWindow(jobs), trackers, [&](const ConversionInput& input, Conversion& result) {
            if (outputFailed) return;
            progress.converted(++counts.tried);
            const auto fail = [&](const std::string& reason) {
                const auto erased = progress.erased();
                err << "bt2magnet: " << shown(input.path) << ": " << reason << '\n';
                status = 1;
                // The file will not be replaced: its temporary goes now rather than grow to the end.
                if (++counts.failed == 1 && exported && replacesFile) exported->abandon();
            };
            if (!input.failure.empty() || !result) {
                fail(input.failure.empty() ? describeLoadStatus(result.error()) : input.failure);
                return;
            }
            const TorrentFacts& facts = *result;
            // What a record needs is had before its first byte is written: without it the record
            // fails whole, and the next one goes on.
            try {
                if (options.unique && !seen.firstSight(facts)) {
                    ++counts.duplicates;
                    return;
                }
                if (!exported && terminals.out) {
                    // On a terminal each record shows as soon as it is written, in place of the
                    // progress line when that is on the same terminal.
                    const auto erased = progress.erased();
                    writeRecord(out, input.path, facts, options.format, options.fullLinks);
                    if (!out.flush()) outputFailed = true;
                } else if (!exported) {
                    writeRecord(out, input.path, facts, options.format, options.fullLinks);
                    if (!out) outputFailed = true;
                } else if (!exportFailure && !(replacesFile && counts.failed > 0)) {
                    const std::string name = options.exportNames ? tableNameFromStored(facts.name) : std::string();
                    const RecordLink link(facts, options.fullLinks);
                    auto added = exported->add(name, [&link](TextSink piece) { link.write(piece); });
                    if (!added) exportFailure = added.error();
                }
            } catch (const std::bad_alloc&) {
                fail("out of memory");
            }
        });
    // Into a pipe or file the records are gathered, and go out whenever the next one is not ready yet.
    conversion.setIdle([&] {
        if (!outputFailed && !exported && !out.flush()) outputFailed = true;
    });
    if (const auto& shortfall = conversion.workerShortfall()) {
        const auto erased = progress.erased();
        err << "bt2magnet: cannot start more threads (" << std::strerror(shortfall->error) << "): converting with "
            << countOf(std::max(1u, shortfall->started), "job", "jobs") << " instead of " << jobs << '\n';
    }
    WalkFeed feed(conversion, progress, outputFailed);
    const auto addFileOrFolder = [&](const std::string& path) {
        if (isFolder(path))
            walkFolder(path, feed);
        else
            conversion.add({path, {path}, FileKinds::regularOrPipe, nullptr, {}, inputMayWait(path)});
    };
    for (const std::string& path : options.paths) {
        if (outputFailed) break;
        if (path == "-")
            conversion.add(
                {"-", {"-", AT_FDCWD, STDIN_FILENO}, FileKinds::regularOrPipe, nullptr, {}, standardInputMayWait()});
        else
            addFileOrFolder(path);
    }
    // What was listed so far is converted and printed before the list is waited for (and the
    // progress line is erased, as a list typed on the terminal is echoed there).
    const auto beforeWaiting = [&] {
        conversion.handOverAll();
        { const auto erased = progress.erased(); }
        if (!outputFailed && !out.flush()) outputFailed = true;
    };
    while (list && !outputFailed) {
        auto entry = list->next(beforeWaiting);
        if (!entry) break;
        if (entry->problem.empty())
            addFileOrFolder(entry->name);
        else
            conversion.add({std::move(entry->name), {}, FileKinds::regular, nullptr, std::move(entry->problem)});
    }
    conversion.finish();
    progress.stop();
    // The summary is the last line, but for the one that says why the output or the export failed.
    const auto summary = [&] {
        if (!options.quiet) writeSummary(counts, err);
    };
    if (outputFailed || !out.flush()) {
        summary();
        return reportWriteError(out, err);
    }
    if (exported) {
        if ((replacesFile && counts.failed > 0) || exported->linkCount() == 0) {
            exported->abandon();
            summary();
            err << "bt2magnet: nothing written to " << exportName << ": "
                << (counts.failed > 0 ? countOf(counts.failed, "input", "inputs") + " could not be converted"
                                      : std::string("no torrent was converted"))
                << '\n';
            return 1;
        }
        if (!exportFailure) {
            if (auto committed = exported->commit(); !committed) exportFailure = committed.error();
        }
        if (exportFailure) {
            summary();
            // Standard output that cannot take the export is a write error like any other.
            if (exportToStdout && exportFailure->code == ExportError::cannotSave) {
                err << "bt2magnet: write error: " << std::strerror(exportFailure->systemError) << '\n';
                return 1;
            }
            reportExportFailure(options, *exportFailure, err);
            return 1;
        }
        if (const int error = exported->ownerError(); error != 0)
            err << "bt2magnet: " << exportName << ": owner not kept: " << std::strerror(error) << '\n';
        if (!options.quiet)
            err << "bt2magnet: saved " << countOf(exported->linkCount(), "link", "links") << " to " << exportName
                << (password ? " (encrypted)" : "") << '\n';
    }
    summary();
    return status;
}

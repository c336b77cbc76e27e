#include "cli/cli.h"

#include "cli/options.h"
#include "cli/ordered_conversion.h"
#include "cli/password.h"
#include "cli/progress_line.h"
#include "cli/record_format.h"
#include "bt2magnet/version.h"
#include "io/folder_walk.h"
#include "kernel/text_encoding.h"
#include "linkfile/link_export.h"
#include "linkfile/link_file.h"
#include "torrent/load_reason.h"
#include "torrent/torrent_facts.h"

#include <sys/stat.h>

#include <cstring>
#include <optional>
#include <utility>
#include <ostream>
#include <thread>

namespace {

// Collects the torrent files below a folder, in walk order; unreadable folders are reported.
class PathCollector final : public FolderVisitor {
public:
    PathCollector(std::vector<std::string>& paths, std::ostream& err, ProgressLine& progress, int& status)
        : paths_(paths), err_(err), progress_(progress), status_(status) {}

    bool shouldStop() override { return false; }
    void enterFolder(const std::string& folder) override { progress_.searching(folder, paths_.size()); }
    void torrentFile(const std::string& path) override { paths_.push_back(path); }
    void unreadableFolder(const std::string& folder, int error) override {
        progress_.clear();
        err_ << "bt2magnet: " << folder << ": cannot read folder: " << std::strerror(error) << '\n';
        status_ = 1;
    }

private:
    std::vector<std::string>& paths_;
    std::ostream& err_;
    ProgressLine& progress_;
    int& status_;
};

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int decrypt(const CliOptions& options, const std::string& password, std::ostream& out, std::ostream& err) {
    const auto bytes = readLinkFileBytes(*options.decryptFile);
    if (!bytes) {
        const Failure<ReadError>& failed = bytes.error();
        err << "bt2magnet: " << *options.decryptFile << ": "
            << (failed.code == ReadError::tooLarge ? std::string("too large")
                                                   : std::string("cannot open: ") + std::strerror(failed.systemError))
            << '\n';
        return 1;
    }
    out << displayTextFromGb18030(decryptLinkFileText(*bytes, passwordKey(password))) << std::flush;
    return 0;
}

void reportExportFailure(const CliOptions& options, const Failure<ExportError>& failed, std::ostream& err) {
    err << "bt2magnet: cannot save " << *options.exportFile << ": "
        << (failed.code == ExportError::outOfMemory ? std::string("out of memory") : std::strerror(failed.systemError))
        << '\n';
}

}  // namespace

int runCli(int argc, char** argv, std::ostream& out, std::ostream& err, bool errIsTerminal,
           ProgressTiming progressTiming) {
    const auto parsed = parseCliOptions(argc, argv);
    if (!parsed) {
        err << "bt2magnet: " << parsed.error().code << "\nTry 'bt2magnet --help' for more information.\n";
        return 2;
    }
    const CliOptions& options = *parsed;
    if (options.help) {
        out << kCliUsage;
        return 0;
    }
    if (options.version) {
        out << "bt2magnet " BT2MAGNET_VERSION "\n";
        return 0;
    }
    std::optional<std::string> password;
    if (options.passwordFile || options.passwordEnv) {
        auto read = readPassword(options);
        if (!read) {
            err << "bt2magnet: " << read.error().code << '\n';
            return 2;
        }
        password = std::move(*read);
    }
    if (options.decryptFile) return decrypt(options, *password, out, err);

    int status = 0;
    ProgressLine progress(errIsTerminal ? &err : nullptr, progressTiming);
    std::vector<std::string> files;
    PathCollector collector(files, err, progress, status);
    for (const std::string& path : options.paths) {
        if (isFolder(path))
            walkFolder(path, collector);
        else
            files.push_back(path);
    }

    // The export file is written while the torrents are converted, and replaces the old one at the end.
    std::optional<LinkExport> exported;
    std::optional<Failure<ExportError>> exportFailure;
    if (options.exportFile) {
        auto opened = LinkExport::open(*options.exportFile, options.exportNames,
                                       password ? std::optional(passwordKey(*password)) : std::nullopt);
        if (!opened) {
            reportExportFailure(options, opened.error(), err);
            return 1;
        }
        exported.emplace(std::move(*opened));
    }

    const unsigned jobs = options.jobs ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    const TrackerUrls trackers = options.fullLinks ? TrackerUrls::collected : TrackerUrls::leftOut;
    convertInOrder(files, jobs, trackers, [&](std::size_t index, Conversion& result) {
        progress.converted(index + 1, files.size());
        if (!result) {
            progress.clear();
            err << "bt2magnet: " << files[index] << ": " << describeLoadStatus(result.error()) << '\n';
            status = 1;
            return;
        }
        const TorrentFacts& facts = *result;
        if (!exported) {
            out << formatRecord(files[index], facts, options.format, options.fullLinks);
        } else if (!exportFailure) {
            auto added = exported->add(tableNameFromStored(facts.name), recordLink(facts, options.fullLinks));
            if (!added) exportFailure = added.error();
        }
    });
    progress.clear();
    out << std::flush;
    if (exported) {
        if (!exportFailure) {
            if (auto committed = exported->commit(); !committed) exportFailure = committed.error();
        }
        if (exportFailure) {
            reportExportFailure(options, *exportFailure, err);
            return 1;
        }
        const std::size_t count = exported->linkCount();
        err << "bt2magnet: saved " << count << (count == 1 ? " link" : " links") << " to " << *options.exportFile
            << (password ? " (encrypted)" : "") << '\n';
    }
    return status;
}

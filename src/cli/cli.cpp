#include "cli/cli.h"

#include "cli/options.h"
#include "cli/ordered_conversion.h"
#include "cli/password.h"
#include "cli/progress_line.h"
#include "cli/record_format.h"
#include "bt2magnet/version.h"
#include "io/folder_walk.h"
#include "kernel/result_table.h"
#include "kernel/text_encoding.h"
#include "io/atomic_file_write.h"
#include "linkfile/export_text.h"
#include "linkfile/link_file.h"
#include "linkfile/rc4.h"
#include "io/file_read.h"

#include <sys/stat.h>

#include <cstring>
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
    const FileBytes file = readFileBytes(*options.decryptFile, kLinkFileSizeLimit);
    if (file.error != ReadError::none) {
        err << "bt2magnet: " << *options.decryptFile << ": "
            << (file.error == ReadError::tooLarge ? std::string("too large")
                                                  : std::string("cannot open: ") + std::strerror(file.systemError))
            << '\n';
        return 1;
    }
    out << displayTextFromGb18030(decryptLinkFileText(file.view(), passwordKey(password))) << std::flush;
    return 0;
}

bool exportLinks(const CliOptions& options, const std::vector<LinkRecord>& records,
                 const std::optional<std::string>& password, std::ostream& err) {
    ResultTable links(3);
    for (const LinkRecord& record : records) {
        const int row = links.appendRow();
        links.setCell(row, columns::linkPath, record.path);
        links.setCell(row, columns::linkName, tableNameFromStored(record.storedName));
        links.setCell(row, columns::linkMagnet, magnetLink(record.infoHash));
    }
    std::string bytes = buildExportText(links, options.exportNames);
    if (password) bytes = rc4Transform(bytes, passwordKey(*password));
    int error = 0;
    if (!writeFileAtomically(*options.exportFile, bytes, &error)) {
        err << "bt2magnet: cannot save " << *options.exportFile << ": " << std::strerror(error) << '\n';
        return false;
    }
    err << "bt2magnet: saved " << records.size() << (records.size() == 1 ? " link" : " links") << " to "
        << *options.exportFile << (password ? " (encrypted)" : "") << '\n';
    return true;
}

}  // namespace

int runCli(int argc, char** argv, std::ostream& out, std::ostream& err, bool errIsTerminal) {
    std::string error;
    const auto parsed = parseCliOptions(argc, argv, error);
    if (!parsed) {
        err << "bt2magnet: " << error << "\nTry 'bt2magnet --help' for more information.\n";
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
        password = readPassword(options, error);
        if (!password) {
            err << "bt2magnet: " << error << '\n';
            return 2;
        }
    }
    if (options.decryptFile) return decrypt(options, *password, out, err);

    int status = 0;
    ProgressLine progress(errIsTerminal ? &err : nullptr);
    std::vector<std::string> files;
    PathCollector collector(files, err, progress, status);
    for (const std::string& path : options.paths) {
        if (isFolder(path))
            walkFolder(path, collector);
        else
            files.push_back(path);
    }

    const unsigned jobs = options.jobs ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    std::vector<LinkRecord> exported;
    convertInOrder(files, jobs, [&](std::size_t index, Conversion& result) {
        progress.converted(index + 1, files.size());
        if (result.status.error != LoadError::none) {
            progress.clear();
            err << "bt2magnet: " << files[index] << ": " << describeLoadStatus(result.status) << '\n';
            status = 1;
            return;
        }
        if (options.exportFile)
            exported.push_back(std::move(result.record));
        else
            out << formatRecord(result.record, options.format);
    });
    progress.clear();
    out << std::flush;
    if (options.exportFile && !exportLinks(options, exported, password, err)) status = 1;
    return status;
}

#include "convert/conversion.h"

#include "io/folder_walk.h"
#include "text/text_encoding.h"
#include "torrent/load_reason.h"
#include "torrent/magnet_links.h"
#include "torrent/torrent_file_info.h"

#include <algorithm>

namespace {

constexpr const char* kSlowSearchNotice = "如果种子较多，或文件夹文件较多，搜索时间可能会减慢。请耐心等待一小会！";
constexpr const char* kFolderPrompt = "请选择BT文件搜在的磁盘或文件夹。软件会自动搜索并转换所有BT文件！";
constexpr const char* kSearchingFolder = "正在搜索目录： ";
constexpr const char* kConvertingFile = "正在转换BT： ";
constexpr const char* kAllFoldersSearched = "  路径下的所有目录搜索完毕 ";
constexpr const char* kAllFilesConverted = "  路径下的所有BT文件转换完毕 ";
constexpr const char* kFinishedCaption = "转换结束";

// The desktop's side of the walk: progress on the labels, events handled at the start of every
// folder and before every file, unreadable folders passed over in silence. Files that are not
// regular (FIFOs, devices) are never opened, so none can hang the batch: they are skipped as
// "不是普通文件".
class BatchVisitor final : public FolderVisitor {
public:
    BatchVisitor(ConversionContext& context, SkippedFiles& skipped) : context_(context), skipped_(skipped) {}

    bool shouldStop() override {
        context_.events.processEvents();
        return context_.events.stopRequested();
    }
    void enterFolder(const std::string& folder) override { context_.folderLabel.setText(kSearchingFolder + folder); }
    void torrentFile(const FoundFile& file) override {
        if (file.kind == FoundFile::Kind::notRegular)
            skipped_.add(file.path, LoadError::notRegular);  // never opened
        else
            convert(file.path, file.location());
    }
    void unreadableFolder(const std::string&, int) override {}
    // A file the user named (dropped, or given at start-up): read by its path.
    void namedFile(const std::string& path) { convert(path, FileLocation{path}); }

private:
    void convert(const std::string& path, const FileLocation& location) {
        context_.fileLabel.setText(kConvertingFile + path);
        if (const LoadError error = convertFoundTorrent(context_.tables, path, location); error != LoadError::none)
            skipped_.add(path, error);
    }

    ConversionContext& context_;
    SkippedFiles& skipped_;
};

// What the completion box adds about the files passed over; empty when there were none.
std::string skippedReport(const SkippedFiles& skipped) {
    if (skipped.count == 0) return {};
    std::string report = "\r\n其中 " + std::to_string(skipped.count) + " 个文件已跳过：";
    for (const SkippedFiles::Group& group : skipped.groups) {
        report += "\r\n" + group.reason + "（" + std::to_string(group.count) + " 个）：";
        for (const std::string& path : group.paths) report += "\r\n" + path;
        if (group.count > group.paths.size()) report += "\r\n……";
    }
    return report;
}

// Every batch, chosen, dropped or named at start-up, ends in this one box, naming the files it skipped.
void reportBatchEnd(ConversionContext& context, const std::string& text, const SkippedFiles& skipped) {
    context.messages.showMessage(text + skippedReport(skipped), kFinishedCaption);
}

// The end of a batch over one folder: the labels and the box name the folder.
void reportFolderConverted(ConversionContext& context, const SkippedFiles& skipped) {
    const std::string& root = context.searchRootPath;
    context.folderLabel.setText(root + kAllFoldersSearched);
    context.fileLabel.setText(root + kAllFilesConverted);
    reportBatchEnd(context, root + "\r\n" + kAllFilesConverted, skipped);
}

}  // namespace

LoadError convertFoundTorrent(ResultTables& tables, const std::string& path, const FileLocation& location) {
    // A file that is not a torrent has no link: a row for it would hand on a link to nothing.
    auto loaded = loadTorrentFileInfo(location);
    if (!loaded) return loaded.error().code;
    TorrentFileInfo& info = **loaded;
    appendConversionRows(tables, path, tableNameFromStored(info.name),
                         defaultMagnetLink(info.infoHash, info.infoHashV2));
    releaseTorrentFileInfo(info);
    return LoadError::none;
}

bool searchFolder(ConversionContext& context, const std::string& folder, SkippedFiles& skipped) {
    BatchVisitor visitor(context, skipped);
    return walkFolder(folder, visitor);
}

void convertTorrentFolder(ConversionContext& context) {
    context.tables.links.clear();
    context.tables.sources.clear();
    context.messages.showMessage(kSlowSearchNotice, kDefaultMessageCaption);
    const std::string chosen = context.folderBrowser.chooseFolder(kFolderPrompt);
    if (chosen.empty()) return;
    context.searchRootPath = chosen;
    // A walk stopped because the main window is closing ends without the report: there is no
    // window left to show it on, and a box popping up after the close would only puzzle.
    SkippedFiles skipped;
    if (!searchFolder(context, chosen, skipped)) return;
    reportFolderConverted(context, skipped);
}

void SkippedFiles::add(const std::string& path, LoadError error) {
    std::string reason = loadReasonText(error);
    auto group = std::ranges::find(groups, reason, &Group::reason);
    if (group == groups.end()) group = groups.insert(groups.end(), Group{std::move(reason), 0, {}});
    ++count;
    ++group->count;
    if (pathsKept < kSkippedPathsShown) {
        group->paths.push_back(path);
        ++pathsKept;
    }
}

void convertNamedItems(ConversionContext& context, const std::vector<std::string>& items, ItemsFrom from) {
    if (items.empty()) return;
    context.tables.links.clear();
    context.tables.sources.clear();
    SkippedFiles skipped;
    BatchVisitor visitor(context, skipped);
    bool onlyFolder = items.size() == 1;
    for (const std::string& item : items) {
        if (isFolder(item)) {
            // A window closing mid-walk gets no report, as with the batch command.
            if (!walkFolder(item, visitor)) return;
        } else {
            onlyFolder = false;
            if (visitor.shouldStop()) return;
            visitor.namedFile(item);
        }
    }
    if (onlyFolder) {
        context.searchRootPath = items.front();
        reportFolderConverted(context, skipped);
        return;
    }
    // The labels say what the batch did, not which folder and file it happened to see last.
    const std::string count = std::to_string(items.size());
    const std::string done =
        from == ItemsFrom::drop ? "拖放的 " + count + " 个项目已转换完毕" : "已转换 " + count + " 个项目";
    context.folderLabel.setText(done);
    context.fileLabel.setText(skipped.count == 0 ? "" : "其中 " + std::to_string(skipped.count) + " 个文件已跳过");
    reportBatchEnd(context, done, skipped);
}

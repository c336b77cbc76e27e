#include "convert/conversion.h"

#include "io/folder_walk.h"
#include "kernel/text_encoding.h"
#include "torrent/torrent_file_info.h"

#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kSlowSearchNotice = "如果种子较多，或文件夹文件较多，搜索时间可能会减慢。请耐心等待一小会！";
constexpr const char* kFolderPrompt = "请选择BT文件搜在的磁盘或文件夹。软件会自动搜索并转换所有BT文件！";
constexpr const char* kSearchingFolder = "正在搜索目录： ";
constexpr const char* kConvertingFile = "正在转换BT： ";
constexpr const char* kAllFoldersSearched = "  路径下的所有目录搜索完毕 ";
constexpr const char* kAllFilesConverted = "  路径下的所有BT文件转换完毕 ";
constexpr const char* kFinishedCaption = "转换结束";
constexpr const char* kDroppedItemsConverted = " 个项目已转换完毕";

// The desktop's side of the walk: progress on the labels, events handled at the start of every
// folder and before every file, unreadable folders passed over in silence.
class BatchVisitor final : public FolderVisitor {
public:
    explicit BatchVisitor(ConversionContext& context) : context_(context) {}

    bool shouldStop() override {
        context_.events.processEvents();
        return context_.events.stopRequested();
    }
    void enterFolder(const std::string& folder) override { context_.folderLabel.setText(kSearchingFolder + folder); }
    void torrentFile(const std::string& path) override {
        context_.fileLabel.setText(kConvertingFile + path);
        convertFoundTorrent(context_.tables, path);
    }
    void unreadableFolder(const std::string&, int) override {}

private:
    ConversionContext& context_;
};

// Every batch, chosen or dropped, ends in this one box.
void reportBatchEnd(ConversionContext& context, const std::string& text) {
    context.messages.showMessage(text, kFinishedCaption);
}

// The end of a batch over one folder: the labels and the box name the folder.
void reportFolderConverted(ConversionContext& context) {
    const std::string& root = context.searchRootPath;
    context.folderLabel.setText(root + kAllFoldersSearched);
    context.fileLabel.setText(root + kAllFilesConverted);
    reportBatchEnd(context, root + "\r\n" + kAllFilesConverted);
}

bool isFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

}  // namespace

void convertFoundTorrent(ResultTables& tables, const std::string& path) {
    const auto info = readTorrentFileInfo(path);
    appendConversionRows(tables, path, tableNameFromStored(info->name), info->infoHash);
    releaseTorrentFileInfo(*info);
}

bool searchFolder(ConversionContext& context, const std::string& folder) {
    BatchVisitor visitor(context);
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
    if (!searchFolder(context, chosen)) return;
    reportFolderConverted(context);
}

void convertDroppedItems(ConversionContext& context, const std::vector<std::string>& items) {
    if (items.empty()) return;
    context.tables.links.clear();
    context.tables.sources.clear();
    BatchVisitor visitor(context);
    bool onlyFolder = items.size() == 1;
    for (const std::string& item : items) {
        if (isFolder(item)) {
            // A window closing mid-walk gets no report, as with the batch command.
            if (!walkFolder(item, visitor)) return;
        } else {
            onlyFolder = false;
            if (visitor.shouldStop()) return;
            visitor.torrentFile(item);
        }
    }
    if (onlyFolder) {
        context.searchRootPath = items.front();
        reportFolderConverted(context);
    } else {
        reportBatchEnd(context, "拖放的 " + std::to_string(items.size()) + kDroppedItemsConverted);
    }
}

#pragma once

// The two conversion commands of the main window: one chosen torrent file, or every torrent
// file below a chosen folder. Both fill the result tables through the row model of ResultTables.

#include "io/folder_walk.h"
#include "ports/ports.h"
#include "rows/result_table.h"
#include "torrent/bencode_file.h"

#include <cstddef>
#include <string>
#include <vector>

// The open-file dialog of the single conversion shows this filter (label|pattern).
inline constexpr const char* kTorrentDialogFilter = "种子文件(*.torrent)|*.torrent";

// What the commands use of the main window, and the process-wide search root.
struct ConversionContext {
    ResultTables& tables;
    FileDialogPort& openDialog;
    FolderBrowserPort& folderBrowser;
    MessagePort& messages;
    LabelPort& folderLabel;  // 透明标签2: the folder being searched
    LabelPort& fileLabel;    // 透明标签3: the file being converted
    EventPumpPort& events;
    std::string& searchRootPath;
};

// Click of 单转按钮: converts the file chosen in the open dialog, or the one chosen last when
// the dialog is cancelled; nothing when no file was ever chosen. A file that is not a torrent
// gets no rows: a message box says why.
void convertSingleTorrent(ConversionContext& context);

// Click of 批转按钮: asks for a folder, converts every torrent file below it and reports the end,
// naming the files it skipped under their reasons (see SkippedFiles).
void convertTorrentFolder(ConversionContext& context);

// The files a batch passed over, each under the reason it was not converted (loadReasonText:
// a missing file under "文件不存在或无法读取", one that is no torrent under what is wrong with it).
// The groups come in the order their reasons first came up; the paths of all groups together are
// kept up to kSkippedPathsShown, the rest only counted.
struct SkippedFiles {
    struct Group {
        std::string reason;
        std::size_t count = 0;
        std::vector<std::string> paths;
    };
    void add(const std::string& path, LoadError error);

    std::size_t count = 0;
    std::size_t pathsKept = 0;
    std::vector<Group> groups;
};
inline constexpr std::size_t kSkippedPathsShown = 20;

// Where the items of a batch come from; the end report says what happened in those words.
enum class ItemsFrom {
    drop,         // dropped on the window
    commandLine,  // named on the desktop program's command line (a file manager's "open with")
};
// Files and folders dropped on the window, or named on the desktop program's command line, as
// one batch: both tables cleared once, then each item in the order given, a folder walked as the
// batch command walks one, anything else converted as a found file whatever its name. The end is
// reported once: for one folder exactly as the batch command reports it; otherwise the box names
// the number of items and the two labels say the same instead of the last folder and file. Nothing
// happens for an empty list.
void convertNamedItems(ConversionContext& context, const std::vector<std::string>& items, ItemsFrom from);

// Walks `folder` and its sub-folders, showing progress on the labels and converting each torrent
// file found; files that are not converted are noted in `skipped`. False when the walk was stopped
// because the window is closing.
bool searchFolder(ConversionContext& context, const std::string& folder, SkippedFiles& skipped);

// Appends the rows of the file at `path` (read where `location` says: a walk reads it within its
// folder), its name converted for the tables (see tableNameFromStored); a file that is not a
// torrent gets none. The load error says which.
LoadError convertFoundTorrent(ResultTables& tables, const std::string& path, const FileLocation& location);

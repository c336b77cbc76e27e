#pragma once

// The two conversion commands of the main window: one chosen torrent file, or every torrent
// file below a chosen folder. Both fill the result tables through the row model of ResultTables.

#include "io/folder_walk.h"
#include "kernel/ports.h"
#include "kernel/result_table.h"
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
// naming the files that were skipped because they are not torrents.
void convertTorrentFolder(ConversionContext& context);

// The files a batch passed over because they are not torrents: how many, and the first paths.
struct SkippedFiles {
    std::size_t count = 0;
    std::vector<std::string> firstPaths;  // at most kSkippedPathsShown
};
inline constexpr std::size_t kSkippedPathsShown = 20;
// Files and folders dropped on the window, or named on the desktop program's command line, as
// one batch: both tables cleared once, then each item in the order given, a folder walked as the
// batch command walks one, anything else converted as a found file whatever its name. The end is
// reported once: for one folder exactly as the batch command reports it, otherwise with the
// number of items. Nothing happens for an empty list.
void convertDroppedItems(ConversionContext& context, const std::vector<std::string>& items);

// Walks `folder` and its sub-folders, showing progress on the labels and converting each torrent
// file found; files that are not torrents are noted in `skipped`. False when the walk was stopped
// because the window is closing.
bool searchFolder(ConversionContext& context, const std::string& folder, SkippedFiles& skipped);

// Appends the rows of the file at `path` (read where `location` says: a walk reads it within its
// folder), its name converted for the tables (see tableNameFromStored); a file that is not a
// torrent gets none. The load error says which.
LoadError convertFoundTorrent(ResultTables& tables, const std::string& path, const FileLocation& location);

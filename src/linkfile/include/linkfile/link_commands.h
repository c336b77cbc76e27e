#pragma once

// The link table's pop-up menu commands (copy one link, copy all links, export all links) and the
// handlers of the export options beside the table.

#include "io/file_read.h"
#include "ports/ports.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class ResultTable;

// What the commands use; all of it belongs to the main window and outlives every command.
struct LinkCommandContext {
    const ResultTable& links;
    // The link table's selected row, -1 when none is selected.
    std::function<int()> selectedRow;
    ClipboardPort& clipboard;
    MessagePort& messages;
    FileDialogPort& saveDialog;
    const CheckBoxPort& namesCheckBox;    // 加名称选择框: export lines carry the torrent's name
    const CheckBoxPort& encryptCheckBox;  // 加密选择框: the export file is encrypted
    EditBoxPort& passwordEdit;            // 加密编辑框: the export password
    // The full link of a row, from its torrent read again; none when that is gone or changed.
    std::function<std::optional<std::string>(int row)> fullLinkOfRow;
    // Whether a file is a torrent the program reads: an export never replaces one (see ExportSources).
    std::function<bool(const FileLocation& location)> readsAsTorrent;
};

// Puts the selected row's link on the clipboard and confirms it; nothing without a selected row.
void copyCurrentLink(const LinkCommandContext& context);
// Puts the selected row's full link (name, length, trackers) on the clipboard and confirms it;
// says so when the row's torrent file is gone or no longer gives the row's link.
void copyCurrentFullLink(const LinkCommandContext& context);
// Puts every link, each followed by CR LF, on the clipboard and reports how many; needs a selected row.
void copyAllLinks(const LinkCommandContext& context);
// Ctrl+C in the link table: puts the links of `rows` on the clipboard in table order, each
// followed by CR LF, as "copy all links" writes them; rows outside the table are passed over.
// No message: the user asked for nothing but the clipboard.
void copySelectedLinks(const LinkCommandContext& context, std::vector<int> rows);
// Writes every link, with names and encrypted as the options say, to the file chosen in the save
// dialog, replacing it as a whole, and reports the outcome. A torrent file, the rows' own torrents
// among them, is refused as ExportSources says, and left as it was.
void exportAllLinks(const LinkCommandContext& context);

// On every click of 加密选择框: the password box is emptied.
void clearExportPassword(const LinkCommandContext& context);
// When 加密编辑框 gets the focus: editable only while encryption is chosen.
void setPasswordInputMode(const LinkCommandContext& context);

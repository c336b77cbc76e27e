/*
 * Turns LinkCommandContext state into clipboard text, an export file or a message. The copy
 * commands read the magnet column of the shared ResultTable. exportAllLinks gathers the save
 * dialog, both check boxes and the password, then writeLinks feeds every row through LinkExport
 * and commits only after each row has been added. Each row's torrent path is passed as an export
 * input, so a save over any of those files is refused.
 */
#include "linkfile/link_commands.h"

#include "linkfile/export_text.h"
#include "linkfile/link_export.h"
#include "linkfile/link_file.h"
#include "rows/result_table.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kCopiedMessage = "链接复制成功！右键点击粘贴到需要的位置\r\n";

// The selected row, or -1 when none is selected or the selection is out of the table.
int selectedLinkRow(const LinkCommandContext& context) {
    // selectedRow may hold no function, so it is checked before the call. An index from the widget
    // outside the table, such as 5 in a 5-row table, also becomes -1.
    const int row = context.selectedRow ? context.selectedRow() : -1;
    return row >= 0 && row < context.links.rowCount() ? row : -1;
}

// Every row of the link table into the file; when anything fails the old file is kept.
Result<void, ExportError> writeLinks(const LinkCommandContext& context, const std::string& fileName,
                                     const std::optional<std::string>& key) {
    // Every row's linkPath becomes an input, so choosing one of the rows' own torrents as the
    // target fails with torrentFile.
    ExportSources sources{{}, context.readsAsTorrent};
    for (int row = 0; row < context.links.rowCount(); ++row)
        sources.inputs.push_back(context.links.cell(row, columns::linkPath));
    auto exported = LinkExport::open(fileName, context.namesCheckBox.isChecked(), key, sources);
    if (!exported) return exported.error();
    for (int row = 0; row < context.links.rowCount(); ++row) {
        auto added =
            exported->add(context.links.cell(row, columns::linkName), context.links.cell(row, columns::linkMagnet));
        // The first failed row ends the export, and the later rows are not tried.
        if (!added) return added;
    }
    return exported->commit();
}

}  // namespace

void copyCurrentLink(const LinkCommandContext& context) {
    const int row = selectedLinkRow(context);
    if (row < 0) return;
    const std::string& link = context.links.cell(row, columns::linkMagnet);
    // A refused clipboard ends the command with no confirmation shown.
    if (!context.clipboard.setText(link)) return;
    context.messages.showMessage(kCopiedMessage + link, kDefaultMessageCaption);
}

void copyCurrentFullLink(const LinkCommandContext& context) {
    const int row = selectedLinkRow(context);
    if (row < 0 || !context.fullLinkOfRow) return;
    const auto link = context.fullLinkOfRow(row);
    if (!link) {
        context.messages.showMessage(
            "无法生成完整链接，种子文件已不存在或已改变：\r\n" + context.links.cell(row, columns::linkPath),
            kDefaultMessageCaption);
        return;
    }
    if (!context.clipboard.setText(*link)) return;
    context.messages.showMessage(kCopiedMessage + *link, kDefaultMessageCaption);
}

void copyAllLinks(const LinkCommandContext& context) {
    if (selectedLinkRow(context) < 0) return;
    // The plain export text is exactly the links, each followed by CR LF.
    if (!context.clipboard.setText(buildExportText(context.links, false))) return;
    context.messages.showMessage(
        std::string(kCopiedMessage) + "本次共复制链接 " + std::to_string(context.links.rowCount()) + "  条",
        kDefaultMessageCaption);
}

void copySelectedLinks(const LinkCommandContext& context, std::vector<int> rows) {
    // Indices outside the table are dropped before sorting. Sorting and unique then put the rest
    // in table order, each once: {3,1,3} copies rows 1 and 3.
    std::erase_if(rows, [&context](int row) { return row < 0 || row >= context.links.rowCount(); });
    if (rows.empty()) return;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::string text;
    for (const int row : rows) appendExportLine(text, std::nullopt, context.links.cell(row, columns::linkMagnet));
    context.clipboard.setText(text);
}

void exportAllLinks(const LinkCommandContext& context) {
    const bool confirmed = context.saveDialog.run();
    const std::string fileName = context.saveDialog.fileName();
    // Cancelled, though an earlier export chose a file: the user did not ask to write it again.
    if (!confirmed && !fileName.empty()) return;

    const bool encrypt = context.encryptCheckBox.isChecked();
    // The password box is read only when encryption is chosen. passwordKey turns its text into the
    // key bytes.
    const std::string password = encrypt ? context.passwordEdit.text() : std::string();
    if (encrypt && password.empty()) {
        context.messages.showMessage("请填写加密密码！", "请填写密码");
        return;
    }
    // No key gives a plain, unencrypted export.
    const auto written = writeLinks(context, fileName, encrypt ? std::optional(passwordKey(password)) : std::nullopt);
    if (written) {
        context.messages.showMessage("磁力链接成功保存到文件\r\n" + fileName, kDefaultMessageCaption);
    } else if (written.error().code == ExportError::torrentFile) {
        context.messages.showMessage("不能把链接保存到BT种子文件：" + fileName, kDefaultMessageCaption);
    } else {
        context.messages.showMessage("保存失败！\r\n" + fileName, kDefaultMessageCaption);
    }
}

void clearExportPassword(const LinkCommandContext& context) { context.passwordEdit.setText({}); }

void setPasswordInputMode(const LinkCommandContext& context) {
    // Unchecked encryption makes the box read-only, so a password is typed only when it will be
    // used.
    context.passwordEdit.setReadOnly(!context.encryptCheckBox.isChecked());
}

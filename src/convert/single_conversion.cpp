#include "convert/conversion.h"

#include "torrent/load_reason.h"

void convertSingleTorrent(ConversionContext& context) {
    context.tables.sources.clear();
    context.tables.links.clear();
    // Confirmed or not, the dialog's file name says what to convert: a cancel keeps the last one.
    context.openDialog.run();
    const std::string path = context.openDialog.fileName();
    if (path.empty()) return;
    const LoadError error = convertFoundTorrent(context.tables, path, FileLocation{path});
    if (error != LoadError::none)
        context.messages.showMessage("无法转换，这不是有效的BT种子文件：\r\n" + path + "\r\n" + loadReasonText(error),
                                     kDefaultMessageCaption);
}

#include "convert/conversion.h"

#include "torrent/torrent_file_info.h"

void convertSingleTorrent(ConversionContext& context) {
    context.tables.sources.clear();
    context.tables.links.clear();
    // Confirmed or not, the dialog's file name says what to convert: a cancel keeps the last one.
    context.openDialog.run();
    const std::string path = context.openDialog.fileName();
    if (path.empty()) return;
    const auto info = readTorrentFileInfo(path);
    // The name goes in as stored, unlike the batch conversion.
    appendConversionRows(context.tables, path, info->name, info->infoHash);
    releaseTorrentFileInfo(*info);
}

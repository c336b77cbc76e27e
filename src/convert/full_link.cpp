/*
 * Rebuilds a link-table row's full magnet link by reading its torrent file again, giving none
 * unless the file still yields the row's stored default link.
 */
#include "convert/full_link.h"

#include "torrent/magnet_links.h"
#include "torrent/torrent.h"

std::optional<std::string> fullLinkOfRow(const ResultTable& links, int row) {
    const auto facts = readTorrentFacts(links.cell(row, columns::linkPath), TrackerUrls::collected);
    if (!facts) return std::nullopt;
    if (defaultMagnetLink(facts->infoHash, facts->infoHashV2) != links.cell(row, columns::linkMagnet))
        return std::nullopt;
    return fullMagnetLink(*facts);
}

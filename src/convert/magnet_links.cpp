#include "convert/magnet_links.h"

#include "kernel/text_encoding.h"
#include "torrent/torrent.h"

namespace {

constexpr const char* kV2Prefix = "magnet:?xt=urn:btmh:1220";  // multihash: SHA-256, 32 bytes

std::string encoded(const std::string& value) { return percentEncode(value, "-._~"); }

}  // namespace

std::string defaultMagnetLink(const std::string& infoHash, const std::string& infoHashV2) {
    return infoHash.empty() ? kV2Prefix + infoHashV2 : magnetLink(infoHash);
}

std::string fullMagnetLink(const TorrentFacts& facts) {
    std::string link = "magnet:?";
    if (!facts.infoHash.empty()) link += "xt=urn:btih:" + facts.infoHash + '&';
    if (!facts.infoHashV2.empty()) link += "xt=urn:btmh:1220" + facts.infoHashV2 + '&';
    if (!facts.name.empty()) link += "dn=" + encoded(utf8FromStoredName(facts.name)) + '&';
    link += "xl=" + std::to_string(facts.totalLength);
    for (const std::string& tracker : facts.trackers) link += "&tr=" + encoded(tracker);
    return link;
}

std::optional<std::string> fullLinkOfRow(const ResultTable& links, int row) {
    const auto facts = readTorrentFacts(links.cell(row, columns::linkPath), TrackerUrls::collected);
    if (!facts) return std::nullopt;
    if (defaultMagnetLink(facts->infoHash, facts->infoHashV2) != links.cell(row, columns::linkMagnet))
        return std::nullopt;
    return fullMagnetLink(*facts);
}

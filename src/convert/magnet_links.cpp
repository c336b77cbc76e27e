/*
 * Builds magnet links from torrent facts. defaultMagnetLink gives the short link that table rows
 * hold. FullMagnetLinkWriter streams the full link (hashes, percent-encoded name, total length and
 * trackers) to a TextSink piece by piece, and fullMagnetLink gathers those pieces into one string.
 * fullLinkOfRow rereads a row's torrent and builds the full link only when the default link still
 * matches the row.
 */
#include "convert/magnet_links.h"

#include "text/text_encoding.h"
#include "torrent/torrent.h"

#include <charconv>
#include <iterator>

namespace {

constexpr const char* kV2Prefix = "magnet:?xt=urn:btmh:1220";  // multihash: SHA-256, 32 bytes

// percentEncode(value, "-._~") handed to `piece` a few KiB at a time.
void writeEncoded(std::string_view value, TextSink piece) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    char chunk[4096];
    std::size_t used = 0;
    for (const char c : value) {
        // Room for a whole %XX is kept: with 4094 bytes used, 4094 + 3 exceeds 4096, so the chunk
        // is handed on first.
        if (used + 3 > sizeof chunk) {
            piece({chunk, used});
            used = 0;
        }
        const auto b = static_cast<unsigned char>(c);
        const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~';
        if (plain) {
            chunk[used++] = c;
        } else {
            chunk[used++] = '%';
            // High nibble, then low: a space (0x20) becomes %20.
            chunk[used++] = kHex[b >> 4];
            chunk[used++] = kHex[b & 15];
        }
    }
    if (used > 0) piece({chunk, used});
}

}  // namespace

std::string defaultMagnetLink(const std::string& infoHash, const std::string& infoHashV2) {
    // An empty v1 hash picks the btmh form; otherwise magnetLink gives the v1 link, even when a v2
    // hash exists too.
    return infoHash.empty() ? kV2Prefix + infoHashV2 : magnetLink(infoHash);
}

FullMagnetLinkWriter::FullMagnetLinkWriter(const TorrentFacts& facts) : facts_(facts), name_(facts.name) {}

void FullMagnetLinkWriter::write(TextSink piece) const {
    piece("magnet:?");
    // Each part ends in '&', and xl always follows, so the link never ends in one.
    if (!facts_.infoHash.empty()) {
        piece("xt=urn:btih:");
        piece(facts_.infoHash);
        piece("&");
    }
    if (!facts_.infoHashV2.empty()) {
        piece("xt=urn:btmh:1220");
        piece(facts_.infoHashV2);
        piece("&");
    }
    if (!facts_.name.empty()) {
        piece("dn=");
        name_.write([piece](std::string_view text) { writeEncoded(text, piece); });
        piece("&");
    }
    // An int64 in decimal: at most 20 characters.
    char length[24];
    // A 7-digit length such as 1048576 leaves ptr at length + 7.
    const auto written = std::to_chars(std::begin(length), std::end(length), facts_.totalLength);
    piece("xl=");
    piece({length, static_cast<std::size_t>(written.ptr - length)});
    for (const std::string& tracker : facts_.trackers) {
        piece("&tr=");
        writeEncoded(tracker, piece);
    }
}

std::string fullMagnetLink(const TorrentFacts& facts) {
    std::string link;
    FullMagnetLinkWriter(facts).write([&link](std::string_view piece) { link += piece; });
    return link;
}

std::optional<std::string> fullLinkOfRow(const ResultTable& links, int row) {
    const auto facts = readTorrentFacts(links.cell(row, columns::linkPath), TrackerUrls::collected);
    if (!facts) return std::nullopt;
    if (defaultMagnetLink(facts->infoHash, facts->infoHashV2) != links.cell(row, columns::linkMagnet))
        return std::nullopt;
    return fullMagnetLink(*facts);
}

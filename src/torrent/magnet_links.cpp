/*
 * Builds magnet links from torrent facts. writePercentEncoded streams escaped text to a sink in
 * bounded chunks, and both the string helpers and FullMagnetLinkWriter feed it, so a long name or
 * tracker list never has to be escaped into one string first. fullMagnetLink and percentEncode
 * only collect the pieces into a std::string.
 */
#include "torrent/magnet_links.h"

#include <charconv>
#include <iterator>

namespace {

// The marks that pass unescaped in a link's values: RFC 3986's unreserved characters.
constexpr std::string_view kUnreserved = "-._~";

}  // namespace

// Letters, digits and bytes listed in plainMarks pass through; any other byte becomes '%' and two
// uppercase hex digits, so a space comes out as %20. The chunk is flushed whenever fewer than
// three bytes are free, the most one input byte can add, and once more at the end if it holds
// anything.
void writePercentEncoded(std::string_view bytes, std::string_view plainMarks, TextSink piece) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    char chunk[4096];
    std::size_t used = 0;
    for (const char c : bytes) {
        if (used + 3 > sizeof chunk) {
            piece({chunk, used});
            used = 0;
        }
        // The cast comes first so bytes above 0x7f do not sign-extend; b >> 4 then stays within
        // the 16 hex digits.
        const auto b = static_cast<unsigned char>(c);
        const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                           plainMarks.find(c) != std::string_view::npos;
        if (plain) {
            chunk[used++] = c;
        } else {
            chunk[used++] = '%';
            chunk[used++] = kHex[b >> 4];
            chunk[used++] = kHex[b & 15];
        }
    }
    if (used > 0) piece({chunk, used});
}

std::string percentEncode(std::string_view bytes, std::string_view plainMarks) {
    std::string encoded;
    encoded.reserve(bytes.size());
    writePercentEncoded(bytes, plainMarks, [&encoded](std::string_view piece) { encoded += piece; });
    return encoded;
}

std::string defaultMagnetLink(const std::string& infoHash, const std::string& infoHashV2) {
    // The v1 hash wins when present; only a torrent without one gets the btmh form.
    return infoHash.empty() ? "magnet:?xt=urn:btmh:1220" + infoHashV2 : "magnet:?xt=urn:btih:" + infoHash;
}

FullMagnetLinkWriter::FullMagnetLinkWriter(const TorrentFacts& facts) : facts_(facts), name_(facts.name) {}

// Every optional field ends with '&' because xl= is always written next, even for a length of
// zero, so the link never ends in a stray separator; trackers follow, each prefixed by &tr=.
void FullMagnetLinkWriter::write(TextSink piece) const {
    piece("magnet:?");
    if (!facts_.infoHash.empty()) {
        piece("xt=urn:btih:");
        piece(facts_.infoHash);
        piece("&");
    }
    if (!facts_.infoHashV2.empty()) {
        piece("xt=urn:btmh:1220");  // multihash: SHA-256, 32 bytes
        piece(facts_.infoHashV2);
        piece("&");
    }
    if (!facts_.name.empty()) {
        piece("dn=");
        // The name reaches the sink piece by piece through name_, each piece escaped on its way.
        name_.write([piece](std::string_view text) { writePercentEncoded(text, kUnreserved, piece); });
        piece("&");
    }
    // An int64 in decimal: at most 20 characters.
    char length[24];
    const auto written = std::to_chars(std::begin(length), std::end(length), facts_.totalLength);
    piece("xl=");
    piece({length, static_cast<std::size_t>(written.ptr - length)});
    for (const std::string& tracker : facts_.trackers) {
        piece("&tr=");
        writePercentEncoded(tracker, kUnreserved, piece);
    }
}

std::string fullMagnetLink(const TorrentFacts& facts) {
    std::string link;
    FullMagnetLinkWriter(facts).write([&link](std::string_view piece) { link += piece; });
    return link;
}

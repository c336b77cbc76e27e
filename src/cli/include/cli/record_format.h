#pragma once

#include "cli/options.h"
#include "text/text_sink.h"
#include "torrent/magnet_links.h"
#include "torrent/torrent_facts.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

// The link the command line gives for a torrent: the default one, or the full one (--full-links),
// written in pieces (see FullMagnetLinkWriter). Whatever memory it needs is had when it is made.
class RecordLink {
public:
    RecordLink(const TorrentFacts& facts, bool fullLinks);
    void write(TextSink piece) const;

private:
    std::string defaultLink_;
    std::optional<FullMagnetLinkWriter> fullLink_;
};

// RFC 4648 section 4: the standard alphabet, padded with '='.
std::string base64(std::string_view bytes);

// Writes the output line of a torrent at `path` to `out`, ending in '\n'. Every format keeps one
// record to a line: control characters in names and paths are escaped (in named and tsv also the
// C1 controls and U+2028, U+2029, which Unicode readers take as line breaks). json lines are valid
// UTF-8 whatever the bytes; a path, name, creator or comment that is not UTF-8 also comes exact,
// base64, in "path_bytes", "name_bytes", "created_by_bytes" / "comment_bytes". A json record shows
// the rest of the metainfo when `facts` holds it (TrackerUrls::collectedWithMetainfo): the tracker
// addresses, piece length, private flag, creation date, creator and comment.
// The name, comment and link are written a few KiB at a time, never copied whole, and whatever memory the
// line needs is had before its first byte is written: std::bad_alloc, the only exception it
// throws, leaves `out` untouched.
void writeRecord(std::ostream& out, const std::string& path, const TorrentFacts& facts, OutputFormat format,
                 bool fullLinks);

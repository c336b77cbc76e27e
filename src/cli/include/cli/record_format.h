#pragma once

#include "cli/options.h"
#include "torrent/torrent_facts.h"

#include <string>
#include <string_view>

// The link the command line gives for a torrent: the default one, or the full one (--full-links).
std::string recordLink(const TorrentFacts& facts, bool fullLinks);

// RFC 4648 section 4: the standard alphabet, padded with '='.
std::string base64(std::string_view bytes);

// The output line of a torrent at `path`, ending in '\n'. Every format keeps one record to a
// line: control characters in names and paths are escaped. json lines are valid UTF-8 whatever the
// bytes; a path or name that is not UTF-8 also comes exact, base64, in "path_bytes" / "name_bytes".
std::string formatRecord(const std::string& path, const TorrentFacts& facts, OutputFormat format, bool fullLinks);

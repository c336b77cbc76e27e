#pragma once

#include "cli/options.h"
#include "torrent/torrent_facts.h"

#include <string>

// The link the command line gives for a torrent: the default one, or the full one (--full-links).
std::string recordLink(const TorrentFacts& facts, bool fullLinks);

// The output line of a torrent at `path`, ending in '\n'. Every format keeps one record to a
// line: control characters in names and paths are escaped.
std::string formatRecord(const std::string& path, const TorrentFacts& facts, OutputFormat format, bool fullLinks);

#pragma once

#include "io/result.h"
#include "torrent/torrent_facts.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using Conversion = Result<TorrentFacts, LoadError>;

// Reads every path as a torrent on `jobs` threads and hands each result to `consume`
// on the calling thread, in the order of `paths`. Only a bounded window of results waits at a time.
// Tracker addresses are read only when `trackers` says so (full links need them).
void convertInOrder(const std::vector<std::string>& paths, unsigned jobs, TrackerUrls trackers,
                    const std::function<void(std::size_t index, Conversion& result)>& consume);

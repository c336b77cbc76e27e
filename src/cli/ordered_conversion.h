#pragma once

#include "torrent/torrent_file_info.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct Conversion {
    std::unique_ptr<TorrentFileInfo> info;
    LoadStatus status;
};

// Reads every path with readTorrentFileInfo on `jobs` threads and hands each result to `consume`
// on the calling thread, in the order of `paths`. Only a bounded window of results waits at a time.
void convertInOrder(const std::vector<std::string>& paths, unsigned jobs,
                    const std::function<void(std::size_t index, Conversion& result)>& consume);

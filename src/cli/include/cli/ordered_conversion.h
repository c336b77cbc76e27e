#pragma once

#include "cli/record_format.h"
#include "torrent/bencode_file.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct Conversion {
    LoadStatus status;
    LinkRecord record;  // filled when status says no error
};

// Reads every path as a torrent on `jobs` threads and hands each result to `consume`
// on the calling thread, in the order of `paths`. Only a bounded window of results waits at a time.
void convertInOrder(const std::vector<std::string>& paths, unsigned jobs,
                    const std::function<void(std::size_t index, Conversion& result)>& consume);

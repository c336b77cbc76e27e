#pragma once

// The harnesses' own way to the value clients read under a repeated key: a walk over a
// dictionary's entries as written, apart from the lookup and the watched span under test.

#include "torrent/bencode_document.h"

#include <string_view>

// The value of the first entry under `key`; none without one.
inline BencodeValue firstEntry(const BencodeValue& dict, std::string_view key) {
    BencodeValue found;
    dict.forEachEntry([&](const BencodeValue& entryKey, const BencodeValue& value) {
        if (!found && entryKey.isKey(key)) found = value;
    });
    return found;
}

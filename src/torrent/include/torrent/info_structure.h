#pragma once

// The structure BitTorrent clients require of an info dictionary before they load a torrent
// (BEP 3, with BEP 47's symbolic links and BEP 52's file tree). A file that lacks it is no torrent:
// libtorrent and Transmission refuse it, so a link over its hash could never be resolved.

#include "io/result.h"
#include "torrent/bencode_document.h"
#include "torrent/bencode_file.h"

#include <cstddef>
#include <cstdint>

// The content an info dictionary describes.
struct InfoFiles {
    std::size_t count = 0;         // entries of "files", files of a v2-only "file tree"; 0 for one v1 file
    std::int64_t totalLength = 0;  // their summed length, or the single file's "length"
};

// The content of a well-formed info dictionary, or the key at fault:
// - "piece length": a positive integer; with "meta version" 2 also a power of two of at least 16 KiB;
// - "length": the single file's (when "files" is no list), each entry's and each v2 file's is a
//   non-negative integer, and their total is above zero and fits 63 bits;
// - "files": a list, when it is one, holds at least one entry and only dictionaries;
// - "path": each entry's is a non-empty list of byte strings;
// - "symlink path": that of an entry marked a symbolic link (an "attr" holding 'l'), when it is a
//   list, holds only byte strings;
// - "file tree" (with "meta version" 2): a dictionary of dictionaries holding at least one file, a
//   file being the dictionary under an empty key, alone in its node and below the top;
// - "pieces root": each v2 file that is not empty has one of 32 bytes;
// - "pieces" (unless v2-only): a byte string of 20 bytes for every piece of the total length.
// The first of a repeated key counts, as everywhere the torrent reader looks (see lookup).
Result<InfoFiles, LoadError> checkInfoStructure(const BencodeValue& info);

// The keys of one entry of "files" that the reader uses, each at its first occurrence; "path" is
// "path.utf-8" where only that one is a usable path.
struct FileEntryFields {
    BencodeValue length;
    BencodeValue path;
    BencodeValue attr;
    BencodeValue symlinkPath;
};
FileEntryFields fileEntryFields(const BencodeValue& entry);

#pragma once

#include "io/file_read.h"
#include "io/result.h"
#include "torrent/bencode.h"

#include <cstddef>
#include <memory>
#include <string>

// Largest file read as bencode; torrents in the wild stay far below this.
inline constexpr std::size_t kMaxBencodedFileSize = 64u * 1024 * 1024;

enum class LoadError { none, cannotOpen, notAFile, tooLarge, empty, notBencoded, truncated, notDictionary, noInfo };

// What a loaded torrent says of its loading (none: it loaded).
struct LoadStatus {
    LoadError error = LoadError::none;
    int systemError = 0;  // errno behind cannotOpen
};

struct BencodedFile {
    FileBytes bytes;               // the file's content; long strings in `value` refer into it
    std::unique_ptr<CAtom> value;  // the value at the first byte
    DecodeReport report;
};

// Reads a file and decodes the value at its first byte; bytes after that value are ignored.
// `watchKey` is handed to the decoder (see DecodeReport).
Result<BencodedFile, LoadError> readBencodedFile(const std::string& path, const std::string& watchKey = {});

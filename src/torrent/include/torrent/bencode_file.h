#pragma once

#include "torrent/bencode.h"
#include "io/file_read.h"

#include <cstddef>
#include <memory>
#include <string>

// Largest file read as bencode; torrents in the wild stay far below this.
inline constexpr std::size_t kMaxBencodedFileSize = 64u * 1024 * 1024;

enum class LoadError { none, cannotOpen, notAFile, tooLarge, empty, notBencoded, truncated, notDictionary };

struct LoadStatus {
    LoadError error = LoadError::none;
    int systemError = 0;  // errno behind cannotOpen
};

// Why a file is not a torrent, in a few words of English ("cannot open: No such file or directory").
std::string describeLoadStatus(const LoadStatus& status);

struct BencodedFile {
    // The file's content (empty when it could not be read); long strings in `value` refer into it.
    FileBytes bytes;
    std::unique_ptr<CAtom> value;  // the value at the first byte; none on any failure
    DecodeReport report;
    LoadStatus status;
};

// Reads a file and decodes the value at its first byte; bytes after that value are ignored.
// `watchKey` is handed to the decoder (see DecodeReport).
BencodedFile readBencodedFile(const std::string& path, const std::string& watchKey = {});

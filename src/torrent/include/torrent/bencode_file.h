#pragma once

#include "io/file_read.h"
#include "io/result.h"
#include "torrent/bencode_document.h"

#include <cstddef>
#include <string>

// Largest file read as bencode; torrents in the wild stay far below this.
inline constexpr std::size_t kMaxBencodedFileSize = 64u * 1024 * 1024;

enum class LoadError {
    none,
    cannotOpen,
    notAFile,
    notRegular,
    tooLarge,
    empty,
    notBencoded,
    truncated,
    notDictionary,
    noInfo,
    tooManyValues,  // more values than the decoder indexes for a file of its size
    outOfMemory,
    // The info dictionary lacks the structure BitTorrent clients require to load it; each names
    // the key at fault (see checkInfoStructure).
    invalidPieceLength,
    invalidPieces,
    invalidLength,
    invalidFiles,
    invalidPath,
    invalidSymlinkPath,
    invalidFileTree,
    invalidPiecesRoot,
};

// What a loaded torrent says of its loading (none: it loaded).
struct LoadStatus {
    LoadError error = LoadError::none;
    int systemError = 0;  // errno behind cannotOpen
};

struct BencodedFile {
    FileBytes bytes;           // the file's content; `document` refers into it
    BencodeDocument document;  // the value at the first byte, decoded
};

// Reads a file of the given kinds and decodes the value at its first byte; bytes after that value
// are ignored. `watchKey` is handed to the decoder (see BencodeDocument). A path names a regular file.
Result<BencodedFile, LoadError> readBencodedFile(const FileLocation& location, FileKinds kinds,
                                                 const std::string& watchKey = {});
Result<BencodedFile, LoadError> readBencodedFile(const std::string& path, const std::string& watchKey = {});

#pragma once

// The facts of a torrent file that both front ends show: the command line prints them, the
// desktop program's records are built on them.

#include "io/result.h"
#include "torrent/bencode_file.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Bytes [begin, end) of the file; empty when begin == end.
struct ByteSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct TorrentFacts {
    std::string name;                   // the name's bytes as stored, zero bytes shown as spaces
    std::string infoHash;               // v1: SHA-1 of the info bytes, 40 lower-case hex digits; empty for v2-only
    std::string infoHashV2;             // v2: SHA-256 of the info bytes, 64 lower-case hex digits; empty without v2
    ByteSpan infoSpan;                  // where the "info" dictionary stands in the file
    std::int64_t totalLength = 0;       // of a v2-only torrent: from its "file tree"
    std::size_t fileCount = 0;          // 1 for a single-file v1 torrent
    std::vector<std::string> trackers;  // the tracker addresses as written, when collected (see trackerUrls)
    // The rest of the metainfo, read only along with the rest of it (TrackerUrls::collectedWithMetainfo):
    bool isPrivate = false;                    // the info dictionary's "private" is an integer other than 0
    std::int64_t pieceLength = 0;              // the info dictionary's "piece length"
    std::optional<std::int64_t> creationDate;  // "creation date" when it is an integer: seconds since 1970 UTC
    std::optional<std::string> createdBy;      // "created by" as stored, when it is a byte string
    std::optional<std::string> comment;        // "comment" as stored, when it is a byte string
};

// The bytes a result keeps that grow with its file: its name, tracker addresses (each with its
// string), creator and comment.
std::size_t keptBytes(const TorrentFacts& facts);

// What is read besides the facts a plain link needs: the tracker addresses (full links need them),
// or those and the rest of the metainfo that a json record shows.
enum class TrackerUrls { leftOut, collected, collectedWithMetainfo };

// Reads a torrent file and gives its facts, or why it is not a torrent. Builds nothing else (no
// dates or file paths, and tracker addresses only when asked for).
Result<TorrentFacts, LoadError> readTorrentFacts(const std::string& path, TrackerUrls trackers = TrackerUrls::leftOut);
// The same for a file of the given kinds, where `location` says.
Result<TorrentFacts, LoadError> readTorrentFacts(const FileLocation& location, FileKinds kinds,
                                                 TrackerUrls trackers = TrackerUrls::leftOut);

// One file for readManyTorrentFacts.
struct FactsRequest {
    const FileLocation& location;
    FileKinds kinds;
};

// readTorrentFacts for each file, in order, with the info hashes of many files computed side by
// side (see sha1Stream): several times faster on processors with wide vector registers. A file
// stays in memory only until its hash is known: at most sixteen, and once they hold 4 MiB no more,
// are held besides the one being read. Once the results keep `keptLimit` bytes (keptBytes) no more
// files are read: the results then cover only the first requests (at least one), and the caller
// asks again for the rest once it has let go of them. Throws std::bad_alloc only when there is not
// even room for the results.
std::vector<Result<TorrentFacts, LoadError>> readManyTorrentFacts(std::span<const FactsRequest> requests,
                                                                  TrackerUrls trackers = TrackerUrls::leftOut,
                                                                  std::size_t keptLimit = SIZE_MAX);

#pragma once

#include "io/result.h"
#include "torrent/bencode_file.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// 100-01-01 00:00:00 as an OLE Automation date: the creation date of an empty record.
inline constexpr double kEmptyOleDate = -657434.0;

// The facts about one torrent file that conversion works with.
struct TorrentFileInfo {
    std::string trackers;  // "host:port;" for each tracker endpoint
    std::string comment;
    std::string createdBy;
    std::string name;  // the name's bytes as stored, zero bytes shown as spaces
    std::int64_t totalLength = 0;
    std::int32_t pieceLength = 0;
    std::int32_t pieceCount = 0;
    std::vector<std::int64_t> fileLengths;
    std::vector<std::string> filePaths;
    std::string infoHash;    // 40 lower-case hex digits; empty when the file is not a torrent or has no v1 swarm
    std::string infoHashV2;  // 64 lower-case hex digits for a torrent with a v2 swarm; else empty
    double creationDate = kEmptyOleDate;  // local time, OLE Automation date
};

void initTorrentFileInfo(TorrentFileInfo& info);
// The record of a torrent file, or why it is not a torrent. Its name, info hash and total length
// are the file's facts (readTorrentFacts) as the command line shows them.
Result<std::unique_ptr<TorrentFileInfo>, LoadError> loadTorrentFileInfo(const std::string& path);
// The same for a regular file where `location` says (a file a folder walk found).
Result<std::unique_ptr<TorrentFileInfo>, LoadError> loadTorrentFileInfo(const FileLocation& location);
// Always gives a record; a file that is not a torrent gives the empty one.
std::unique_ptr<TorrentFileInfo> readTorrentFileInfo(const std::string& path);
void releaseTorrentFileInfo(TorrentFileInfo& info);

// Days since 1899-12-30 with the time of day as fraction (taken away for negative days);
// none when a part is out of range or the year lies outside 100 to 9999.
std::optional<double> oleDateFromParts(int year, int month, int day, int hour, int minute, int second);

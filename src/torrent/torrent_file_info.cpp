/*
 * Turns a torrent into a flat TorrentFileInfo record and its creation time into a day count with
 * the time of day as a fraction. loadTorrentFileInfo loads and hashes the file with CTorrent,
 * recordOf copies facts, trackers, texts, pieces and files from it, and oleDateFromParts counts
 * days from 25569 days before the Unix epoch.
 */
#include "torrent/torrent_file_info.h"

#include "torrent/torrent.h"

#include <new>
#include <utility>

namespace {

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // Years are counted from March, so a leap day ends its year; 400-year eras of 146097 days keep
    // the division right for negative years. Traced for 1970-01-01: year 1969, era 4, yearOfEra
    // 369, dayOfYear 306, dayOfEra 135080, and 584388 + 135080 − 719468 gives 0.
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned monthFromMarch = month > 2 ? month - 3 : month + 9;
    const unsigned dayOfYear = (153 * monthFromMarch + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

}  // namespace

std::optional<double> oleDateFromParts(int year, int month, int day, int hour, int minute, int second) {
    static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Only real calendar times in years 100 to 9999 pass: February 29 fails in 1900, divisible by
    // 100 but not 400, and a second of 60 fails too.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1) return std::nullopt;
    const int monthDays = kMonthDays[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
    if (day > monthDays || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    constexpr std::int64_t kDaysFrom1899To1970 = 25569;
    const auto days = static_cast<double>(
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kDaysFrom1899To1970);
    const double fraction = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    // Before day 0 the time of day moves the value away from zero, so the integer part still names
    // the day: day −1 at noon is −1.5.
    return days < 0 ? days - fraction : days + fraction;
}

void initTorrentFileInfo(TorrentFileInfo& info) { info = TorrentFileInfo{}; }

// Only texts and file arrays are emptied; the numeric fields keep their values.
void releaseTorrentFileInfo(TorrentFileInfo& info) {
    info.trackers.clear();
    info.comment.clear();
    info.createdBy.clear();
    info.name.clear();
    info.infoHash.clear();
    info.fileLengths = {};
    info.filePaths = {};
}

namespace {

std::unique_ptr<TorrentFileInfo> recordOf(const CTorrent& torrent) {
    auto info = std::make_unique<TorrentFileInfo>();
    TorrentFacts facts = torrent.facts();
    info->name = std::move(facts.name);
    info->infoHash = std::move(facts.infoHash);
    info->infoHashV2 = std::move(facts.infoHashV2);
    info->totalLength = facts.totalLength;

    std::vector<TrackerEndpoint> endpoints;
    // Each endpoint adds "host:port;", so the text ends in ';'; without "announce" it stays empty.
    if (torrent.getTrackers(endpoints)) {
        for (const TrackerEndpoint& endpoint : endpoints)
            info->trackers += endpoint.host + ':' + std::to_string(endpoint.port) + ';';
    }
    info->comment = torrent.getComment();
    info->createdBy = torrent.getCreatedBy();
    info->pieceLength = torrent.getPieceLength();
    info->pieceCount = torrent.getPieceCount();
    // A torrent without a "files" list leaves both arrays empty.
    torrent.getFiles(info->fileLengths, info->filePaths);
    // A missing date reads as the epoch in local time, so creationDate is set even then.
    const LocalTime created = torrent.getCreationTime();
    if (auto date =
            oleDateFromParts(created.year, created.month, created.day, created.hour, created.minute, created.second))
        info->creationDate = *date;
    return info;
}

}  // namespace

Result<std::unique_ptr<TorrentFileInfo>, LoadError> loadTorrentFileInfo(const std::string& path) {
    return loadTorrentFileInfo(FileLocation{path});
}

Result<std::unique_ptr<TorrentFileInfo>, LoadError> loadTorrentFileInfo(const FileLocation& location) {
    // Memory that cannot be had (a torrent listing millions of files) fails this file only.
    try {
        CTorrent torrent;
        if (!torrent.load(location, FileKinds::regular))
            return failure(torrent.loadStatus().error, torrent.loadStatus().systemError);
        return recordOf(torrent);
    } catch (const std::bad_alloc&) {
        return failure(LoadError::outOfMemory);
    }
}

// Any failure, its error code included, yields a default record.
std::unique_ptr<TorrentFileInfo> readTorrentFileInfo(const std::string& path) {
    return loadTorrentFileInfo(path).value_or(std::make_unique<TorrentFileInfo>());
}

#pragma once

#include "io/result.h"
#include "torrent/bencode_document.h"
#include "torrent/bencode_file.h"
#include "torrent/info_structure.h"
#include "torrent/sha1.h"
#include "torrent/torrent_facts.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct TrackerEndpoint {
    std::string host;
    std::int32_t port = 0;
};

struct FileEntry {
    std::string path;
    std::int64_t length = 0;
    std::int32_t index = 0;
};

struct LocalTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

using PieceHash = std::array<std::uint8_t, 20>;

enum class InfoHashForm { hex, raw };

// One torrent metainfo file, loaded once and then queried. It keeps the file's bytes and the
// decoder's index over them; every query reads what it needs from there.
class CTorrent {
public:
    CTorrent() = default;
    virtual ~CTorrent() = default;
    CTorrent(const CTorrent&) = delete;
    CTorrent& operator=(const CTorrent&) = delete;

    // True when the file was read whole, its top-level value is a dictionary and holds an info
    // dictionary of the structure clients require (see checkInfoStructure).
    bool load(const std::string& path);
    // The same for a file of the given kinds, where `location` says.
    bool load(const FileLocation& location, FileKinds kinds);
    const LoadStatus& loadStatus() const { return status_; }

    // False when there is no "announce"; "announce-list" entries replace the "announce" one.
    bool getTrackers(std::vector<TrackerEndpoint>& out) const;
    std::string getComment() const;
    std::string getCreatedBy() const;
    std::string getName() const;
    LocalTime getCreationTime() const;
    std::int32_t getPieceLength() const;
    bool getPieceHashes(std::vector<PieceHash>& out) const;
    std::int32_t getPieceCount() const;
    std::int64_t getTotalLength() const;
    // The entries of "files"; empty for a single-file or v2-only torrent.
    std::vector<FileEntry> getFileEntries() const;
    // How many entries getFileEntries gives, without building their paths.
    std::size_t getFileCount() const;
    bool getFiles(std::vector<std::int64_t>& lengths, std::vector<std::string>& paths) const;
    // SHA-1 of the bytes the "info" dictionary occupies in the file: 40 lower-case hex digits, or
    // the 20 bytes percent-escaped.
    std::string getInfoHash(InfoHashForm form = InfoHashForm::hex) const;
    // SHA-256 of the same bytes, 64 lower-case hex digits, for a torrent with a v2 swarm; else empty.
    std::string getInfoHashV2() const;
    // A v2 torrent without a v1 swarm: its length and file count come from "file tree".
    bool isV2Only() const;
    // The tracker addresses as written, announce-list first (see trackerUrls).
    std::vector<std::string> getTrackerUrls() const;
    // What both front ends show of a torrent (see readTorrentFacts).
    TorrentFacts facts(TrackerUrls trackers = TrackerUrls::leftOut) const;

private:
    friend std::vector<Result<TorrentFacts, LoadError>> readManyTorrentFacts(std::span<const FactsRequest> requests,
                                                                             TrackerUrls trackers,
                                                                             std::size_t keptLimit);
    // load and facts without the v1 info hash, which readManyTorrentFacts computes for many files at once.
    bool loadUnhashed(const FileLocation& location, FileKinds kinds);
    // Without the creator and comment, which metainfoTexts gives.
    TorrentFacts factsUnhashed(TrackerUrls trackers) const;
    // "created by" and "comment" when they are byte strings: views into the file's bytes.
    struct MetainfoTexts {
        std::optional<std::string_view> createdBy, comment;
        void copyTo(TorrentFacts& facts) const;
    };
    MetainfoTexts metainfoTexts() const;
    // The bytes the "info" dictionary occupies in the file, as peers hash them.
    std::string_view infoBytes() const;

    struct FileEntryView {
        std::int64_t length;
        BencodeValue path;  // a list whose every item is a byte string
    };
    // Visits the entries of "files" in order (of a v1 or hybrid torrent).
    void visitFileEntries(const std::function<void(const FileEntryView&)>& visit) const;

    BencodedFile file_;
    BencodeValue metainfo_;  // the top-level dictionary; none until loaded
    BencodeValue info_;      // its "info" value when that is a dictionary, else none
    CSHA1 infoHash_;         // finalised by load
    ByteSpan infoSpan_;
    InfoFiles files_;  // what the info dictionary describes, as checked when loaded
    std::string infoHashV2_;
    LoadStatus status_;
};

// Tracker URL helpers, exposed for their tests.
std::string lowercaseCopy(const std::string& text);
std::string normaliseTrackerUrl(const std::string& url);
struct ParsedTrackerUrl {
    std::string host;
    std::int32_t port = 0;
    std::string path;
};
std::optional<ParsedTrackerUrl> parseTrackerUrl(const std::string& url);
// percentEncode (see magnet_links.h) with "-./_".
std::string percentEscape(const std::uint8_t* bytes, std::size_t count);

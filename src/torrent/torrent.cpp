#include "torrent/torrent.h"

#include "torrent/info_structure.h"
#include "torrent/magnet_links.h"
#include "torrent/sha1_many.h"
#include "torrent/torrent_v2.h"
#include "torrent/tracker_urls.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <functional>
#include <limits>
#include <new>
#include <utility>

namespace {

std::string textOf(const BencodeValue& dict, std::string_view key) {
    const BencodeValue value = dict.lookup(key);
    return value ? value.text() : std::string();
}

// Decimal prefix in the manner of atoi: white space, one sign, digits; 0 without digits. Values
// beyond 32 bits wrap instead of overflowing.
std::int32_t decimalPrefix(const std::string& text) {
    std::size_t p = 0;
    while (p < text.size() && (text[p] == ' ' || (text[p] >= '\t' && text[p] <= '\r'))) ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    std::uint32_t value = 0;
    for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p)
        value = value * 10u + static_cast<std::uint32_t>(text[p] - '0');
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

// A file's path components, each after a backslash.
std::string joinedPath(const BencodeValue& path) {
    std::string joined;
    path.forEachItem([&joined](const BencodeValue& component) {
        joined += '\\';
        joined += component.text();
    });
    return joined;
}

void appendEndpoint(const std::string& url, std::vector<TrackerEndpoint>& out) {
    if (auto parsed = parseTrackerUrl(url)) out.push_back({std::move(parsed->host), parsed->port});
}

}  // namespace

std::string lowercaseCopy(const std::string& text) {
    std::string lower = text;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::string normaliseTrackerUrl(const std::string& url) {
    if (url.empty() || url == "\r\n" || url == "\r" || url == "\n") return url;
    std::string normal = url.find("http://") == std::string::npos ? "http://" + url : url;
    if (normal.back() != '/') normal += '/';
    return normal;
}

std::optional<ParsedTrackerUrl> parseTrackerUrl(const std::string& url) {
    const std::size_t scheme = url.find("http://");
    if (scheme == std::string::npos) return std::nullopt;
    const std::size_t hostStart = scheme + 7;
    const std::size_t colon = url.find(':', hostStart);
    ParsedTrackerUrl parsed;
    if (colon == std::string::npos) {
        std::size_t hostEnd = url.find('/', hostStart);
        if (hostEnd == std::string::npos) hostEnd = url.size();
        parsed.host = url.substr(hostStart, hostEnd - hostStart);
        parsed.port = 80;
        parsed.path = url.substr(hostEnd);
        return parsed;
    }
    const std::size_t slash = url.find('/', colon + 1);
    if (slash == std::string::npos) return std::nullopt;
    parsed.host = url.substr(hostStart, colon - hostStart);
    parsed.port = decimalPrefix(url.substr(colon + 1, slash - colon - 1));
    parsed.path = url.substr(slash);
    return parsed;
}

std::string percentEscape(const std::uint8_t* bytes, std::size_t count) {
    return percentEncode({reinterpret_cast<const char*>(bytes), count}, "-./_");
}

std::string_view CTorrent::infoBytes() const {
    return file_.bytes.view().substr(infoSpan_.begin, infoSpan_.end - infoSpan_.begin);
}

bool CTorrent::load(const std::string& path) { return load(FileLocation{path}, FileKinds::regular); }

bool CTorrent::load(const FileLocation& location, FileKinds kinds) {
    if (!loadUnhashed(location, kinds)) return false;
    infoHash_.reset();
    infoHash_.update(infoBytes().data(), infoBytes().size());
    infoHash_.final();
    return true;
}

bool CTorrent::loadUnhashed(const FileLocation& location, FileKinds kinds) {
    // Nothing of an earlier file stays, whether this one loads or not.
    const auto clear = [this] {
        file_ = {};
        metainfo_ = {};
        info_ = {};
        infoSpan_ = {};
        files_ = {};
        infoHashV2_.clear();
        status_ = {};
    };
    const auto fail = [this, &clear](LoadError error, int systemError = 0) {
        clear();
        status_ = {error, systemError};
        return false;
    };
    clear();
    if (location.fd < 0 && location.path.empty()) return fail(LoadError::cannotOpen, ENOENT);
    auto read = readBencodedFile(location, kinds, "info");
    if (!read) return fail(read.error().code, read.error().systemError);
    file_ = std::move(*read);
    const BencodeDocument& document = file_.document;
    const BencodeValue root = document.root();
    if (!root.isDictionary()) return fail(LoadError::notDictionary);
    // A value cut off by the end of the file would give a link that no peer can resolve.
    if (!document.complete()) return fail(LoadError::truncated);
    metainfo_ = root;
    info_ = metainfo_.lookup("info");
    // Without an info dictionary there is nothing a link could name.
    if (!info_.isDictionary() || !document.watchedFound()) return fail(LoadError::noInfo);
    // Nor is there for an info dictionary that clients refuse to load.
    auto files = checkInfoStructure(info_);
    if (!files) return fail(files.error().code);
    files_ = *files;

    // Peers identify a torrent by the hash of the "info" bytes exactly as they stand in the file.
    infoSpan_ = {document.watchedBegin(), document.watchedEnd()};
    infoHash_.reset();
    if (hasV2Swarm(info_)) {
        infoHashV2_ = infoHashV2(infoBytes());
        if (infoHashV2_.empty()) return fail(LoadError::outOfMemory);
    }
    return true;
}

bool CTorrent::getTrackers(std::vector<TrackerEndpoint>& out) const {
    out.clear();
    const BencodeValue announce = metainfo_.lookup("announce");
    if (!announce) return false;
    appendEndpoint(lowercaseCopy(announce.text()), out);
    if (const BencodeValue tiers = metainfo_.lookup("announce-list"); tiers.isList()) {
        out.clear();
        const auto addUrl = [&out](const BencodeValue& url) {
            if (url.isString()) appendEndpoint(normaliseTrackerUrl(lowercaseCopy(url.text())), out);
        };
        tiers.forEachItem([&addUrl](const BencodeValue& item) {
            if (item.isList())
                item.forEachItem(addUrl);
            else
                addUrl(item);
        });
    }
    return true;
}

std::string CTorrent::getComment() const { return textOf(metainfo_, "comment"); }
std::string CTorrent::getCreatedBy() const { return textOf(metainfo_, "created by"); }
std::string CTorrent::getName() const { return textOf(info_, "name"); }

LocalTime CTorrent::getCreationTime() const {
    std::time_t seconds = 0;
    if (const BencodeValue date = metainfo_.lookup("creation date"); date.isInteger()) {
        const std::int64_t number = date.integer();
        if (number >= std::numeric_limits<std::time_t>::min() && number <= std::numeric_limits<std::time_t>::max())
            seconds = static_cast<std::time_t>(number);
    }
    std::tm local{};
    if (!localtime_r(&seconds, &local)) {
        // Beyond what the calendar conversion covers: the start of the epoch, like a missing date.
        seconds = 0;
        localtime_r(&seconds, &local);
    }
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

std::int32_t CTorrent::getPieceLength() const {
    const BencodeValue length = info_.lookup("piece length");
    return length.isInteger() ? static_cast<std::int32_t>(static_cast<std::uint32_t>(length.integer())) : 0;
}

bool CTorrent::getPieceHashes(std::vector<PieceHash>& out) const {
    out.clear();
    const BencodeValue pieces = info_.lookup("pieces");
    // A v2-only torrent has none; loading checked that a v1 one has whole blocks of 20 bytes.
    if (!pieces.isString()) return false;
    const std::string_view bytes = pieces.bytes();
    out.resize(bytes.size() / 20);
    for (std::size_t block = 0; block < out.size(); ++block)
        std::copy_n(reinterpret_cast<const std::uint8_t*>(bytes.data()) + block * 20, 20, out[block].begin());
    return true;
}

std::int32_t CTorrent::getPieceCount() const {
    const BencodeValue pieces = info_.lookup("pieces");
    return pieces.isString() ? static_cast<std::int32_t>(pieces.bytes().size() / 20) : 0;
}

TorrentFacts CTorrent::facts(TrackerUrls trackers) const {
    TorrentFacts facts = factsUnhashed(trackers);
    if (trackers == TrackerUrls::collectedWithMetainfo) metainfoTexts().copyTo(facts);
    // A v2-only torrent has no v1 swarm for a btih link to find.
    if (!isV2Only()) facts.infoHash = getInfoHash(InfoHashForm::hex);
    return facts;
}

TorrentFacts CTorrent::factsUnhashed(TrackerUrls trackers) const {
    TorrentFacts facts;
    facts.name = getName();
    facts.infoHashV2 = infoHashV2_;
    facts.infoSpan = infoSpan_;
    facts.totalLength = files_.totalLength;
    // Without "files" a v1 torrent holds one file; a v2 file tree counts its own.
    facts.fileCount = files_.count == 0 && !isV2Only() ? 1 : files_.count;
    if (trackers == TrackerUrls::leftOut) return facts;
    facts.trackers = getTrackerUrls();
    if (trackers != TrackerUrls::collectedWithMetainfo) return facts;
    const BencodeValue isPrivate = info_.lookup("private");
    facts.isPrivate = isPrivate.isInteger() && isPrivate.integer() != 0;
    if (const BencodeValue length = info_.lookup("piece length"); length.isInteger())
        facts.pieceLength = length.integer();
    if (const BencodeValue date = metainfo_.lookup("creation date"); date.isInteger())
        facts.creationDate = date.integer();
    return facts;
}

CTorrent::MetainfoTexts CTorrent::metainfoTexts() const {
    MetainfoTexts texts;
    if (const BencodeValue creator = metainfo_.lookup("created by"); creator.isString())
        texts.createdBy = creator.bytes();
    if (const BencodeValue comment = metainfo_.lookup("comment"); comment.isString()) texts.comment = comment.bytes();
    return texts;
}

void CTorrent::MetainfoTexts::copyTo(TorrentFacts& facts) const {
    if (createdBy) facts.createdBy.emplace(*createdBy);
    if (comment) facts.comment.emplace(*comment);
}

Result<TorrentFacts, LoadError> readTorrentFacts(const std::string& path, TrackerUrls trackers) {
    return readTorrentFacts(FileLocation{path}, FileKinds::regular, trackers);
}

Result<TorrentFacts, LoadError> readTorrentFacts(const FileLocation& location, FileKinds kinds, TrackerUrls trackers) {
    const FactsRequest request{location, kinds};
    try {
        return std::move(readManyTorrentFacts({&request, 1}, trackers).front());
    } catch (const std::bad_alloc&) {
        return failure(LoadError::outOfMemory);
    }
}

std::size_t keptBytes(const TorrentFacts& facts) {
    // A short address costs its string besides its characters.
    std::size_t bytes = facts.name.size();
    for (const std::string& tracker : facts.trackers) bytes += sizeof tracker + tracker.size();
    if (facts.createdBy) bytes += facts.createdBy->size();
    if (facts.comment) bytes += facts.comment->size();
    return bytes;
}

std::vector<Result<TorrentFacts, LoadError>> readManyTorrentFacts(std::span<const FactsRequest> requests,
                                                                  TrackerUrls trackers, std::size_t keptLimit) {
    // The room for every result is taken first, so that running out of memory later fails only the
    // file being read (not having that room throws std::bad_alloc). A file is read when a lane is
    // free for its info bytes and let go as soon as their hash is known: only the files in the
    // lanes are held.
    std::vector<Result<TorrentFacts, LoadError>> results;
    results.reserve(requests.size());
    std::vector<FileBytes> held(requests.size());
    std::size_t nextRequest = 0;
    std::size_t kept = 0;
    const auto next = [&]() -> std::optional<Sha1Message> {
        while (nextRequest < requests.size() && (kept < keptLimit || results.empty())) {
            const FactsRequest& request = requests[nextRequest++];
            const std::size_t index = results.size();
            try {
                FileBytes bytes;
                CTorrent::MetainfoTexts texts;
                std::string_view info;
                {
                    CTorrent torrent;
                    if (!torrent.loadUnhashed(request.location, request.kinds)) {
                        results.emplace_back(failure(torrent.loadStatus().error, torrent.loadStatus().systemError));
                        continue;
                    }
                    results.emplace_back(torrent.factsUnhashed(trackers));
                    if (trackers == TrackerUrls::collectedWithMetainfo) texts = torrent.metainfoTexts();
                    bytes = torrent.file_.bytes;
                    // A v2-only torrent has no v1 swarm for a btih link to find.
                    if (!torrent.isV2Only()) info = torrent.infoBytes();
                }
                // The creator and comment (a comment may fill most of the file) are copied once the
                // decoder's index has gone, from the file's bytes.
                texts.copyTo(*results.back());
                kept += keptBytes(*results.back());
                if (info.data() == nullptr) continue;
                held[index] = std::move(bytes);
                return Sha1Message{index, info, held[index].size};
            } catch (const std::bad_alloc&) {
                // Memory that cannot be had fails this file only.
                if (results.size() == index)
                    results.emplace_back(failure(LoadError::outOfMemory));
                else
                    results[index] = failure(LoadError::outOfMemory);
            }
        }
        return std::nullopt;
    };
    const auto done = [&](std::size_t index, const CSHA1::Digest& digest) {
        held[index] = {};
        try {
            results[index]->infoHash = CSHA1::hex(digest);
        } catch (const std::bad_alloc&) {
            results[index] = failure(LoadError::outOfMemory);
        }
    };
    // Typical files fill every lane within this; big ones take fewer lanes (and too few to fill
    // them are hashed one by one), so that memory does not grow with the number of files converted.
    constexpr std::size_t kLaneBytes = 4u << 20;
    sha1Stream(next, done, kLaneBytes);
    return results;
}

std::int64_t CTorrent::getTotalLength() const { return files_.totalLength; }

std::vector<FileEntry> CTorrent::getFileEntries() const {
    std::vector<FileEntry> entries;
    visitFileEntries([&entries](const FileEntryView& entry) {
        entries.push_back({joinedPath(entry.path), entry.length, static_cast<std::int32_t>(entries.size())});
    });
    return entries;
}

std::size_t CTorrent::getFileCount() const { return files_.count; }

void CTorrent::visitFileEntries(const std::function<void(const FileEntryView&)>& visit) const {
    // A v2-only torrent lists its files in "file tree"; loading checked every entry of "files".
    if (isV2Only()) return;
    const BencodeValue files = info_.lookup("files");
    if (!files.isList()) return;
    files.forEachItem([&visit](const BencodeValue& item) {
        const FileEntryFields fields = fileEntryFields(item);
        visit({fields.length.integer(), fields.path});
    });
}

bool CTorrent::getFiles(std::vector<std::int64_t>& lengths, std::vector<std::string>& paths) const {
    lengths.clear();
    paths.clear();
    // Built straight into the two arrays: a torrent may list millions of files.
    visitFileEntries([&lengths, &paths](const FileEntryView& entry) {
        lengths.push_back(entry.length);
        paths.push_back(joinedPath(entry.path));
    });
    return !lengths.empty();
}

std::string CTorrent::getInfoHash(InfoHashForm form) const {
    if (form == InfoHashForm::raw) return percentEscape(infoHash_.digest().data(), infoHash_.digest().size());
    return infoHash_.reportHash(0);
}

std::string CTorrent::getInfoHashV2() const { return infoHashV2_; }

bool CTorrent::isV2Only() const { return info_ && ::isV2Only(info_); }

std::vector<std::string> CTorrent::getTrackerUrls() const { return trackerUrls(metainfo_); }

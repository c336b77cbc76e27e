#include "torrent/torrent.h"

#include "torrent/atom_cast.h"
#include "torrent/torrent_v2.h"
#include "torrent/tracker_urls.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <functional>
#include <limits>

namespace {

std::string textOf(const CAtomDicti& dict, const std::string& key) {
    const CAtom* value = dict.lookup(key);
    return value ? value->asText() : std::string();
}

// Decimal prefix in the manner of atoi: white space, one sign, digits; 0 without digits. Values
// beyond 32 bits wrap instead of overflowing.
std::int32_t decimalPrefix(const std::string& text) {
    std::size_t p = 0;
    while (p < text.size() && (text[p] == ' ' || (text[p] >= '\t' && text[p] <= '\r'))) ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    std::uint32_t value = 0;
    for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) value = value * 10u + static_cast<std::uint32_t>(text[p] - '0');
    return static_cast<std::int32_t>(negative ? 0u - value : value);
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

std::string percentEncode(std::string_view bytes, std::string_view plainMarks) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                           plainMarks.find(c) != std::string_view::npos;
        if (plain) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[b >> 4];
            encoded += kHex[b & 15];
        }
    }
    return encoded;
}

std::string percentEscape(const std::uint8_t* bytes, std::size_t count) {
    return percentEncode({reinterpret_cast<const char*>(bytes), count}, "-./_");
}

bool CTorrent::load(const std::string& path) {
    metainfo_.clearEntries();
    infoDict_ = nullptr;
    infoSpan_ = {};
    infoHashV2_.clear();
    status_ = {};
    const auto fail = [this](LoadError error, int systemError = 0) {
        metainfo_.clearEntries();
        infoDict_ = nullptr;
        infoSpan_ = {};
        status_ = {error, systemError};
        return false;
    };
    if (path.empty()) return fail(LoadError::cannotOpen, ENOENT);
    auto read = readBencodedFile(path, "info");
    if (!read) return fail(read.error().code, read.error().systemError);
    BencodedFile& file = *read;
    if (!file.value->isDictiAtom()) return fail(LoadError::notDictionary);
    // A value cut off by the end of the file would give a link that no peer can resolve.
    if (!file.report.complete) return fail(LoadError::truncated);
    metainfo_ = std::move(static_cast<CAtomDicti&>(*file.value));
    infoDict_ = asDict(metainfo_.lookup("info"));
    // Without an info dictionary there is nothing a link could name.
    if (!infoDict_ || !file.report.watchedFound) return fail(LoadError::noInfo);

    // Peers identify a torrent by the hash of the "info" bytes exactly as they stand in the file.
    infoSpan_ = {file.report.watchedBegin, file.report.watchedEnd};
    const std::string_view infoBytes = file.bytes.view().substr(infoSpan_.begin, infoSpan_.end - infoSpan_.begin);
    infoHash_.reset();
    infoHash_.update(infoBytes.data(), infoBytes.size());
    infoHash_.final();
    if (hasV2Swarm(*infoDict_)) {
        infoHashV2_ = infoHashV2(infoBytes);
        if (infoHashV2_.empty()) return fail(LoadError::cannotOpen, ENOMEM);
    }
    return true;
}

bool CTorrent::getTrackers(std::vector<TrackerEndpoint>& out) const {
    out.clear();
    const CAtom* announce = metainfo_.lookup("announce");
    if (!announce) return false;
    appendEndpoint(lowercaseCopy(announce->asText()), out);
    if (const CAtomList* tiers = asList(metainfo_.lookup("announce-list"))) {
        out.clear();
        const auto addUrl = [&out](const CAtomString& url) {
            appendEndpoint(normaliseTrackerUrl(lowercaseCopy(url.asText())), out);
        };
        for (const auto& item : tiers->itemsRef()) {
            if (const CAtomString* url = asString(item.get())) {
                addUrl(*url);
            } else if (const CAtomList* tier = asList(item.get())) {
                for (const auto& entry : tier->itemsRef())
                    if (const CAtomString* tierUrl = asString(entry.get())) addUrl(*tierUrl);
            }
        }
    }
    return true;
}

std::string CTorrent::getComment() const { return textOf(metainfo_, "comment"); }
std::string CTorrent::getCreatedBy() const { return textOf(metainfo_, "created by"); }
std::string CTorrent::getName() const { return textOf(info(), "name"); }

LocalTime CTorrent::getCreationTime() const {
    std::time_t seconds = 0;
    if (const CAtomLong* date = asLong(metainfo_.lookup("creation date"))) {
        if (date->number() >= std::numeric_limits<std::time_t>::min() &&
            date->number() <= std::numeric_limits<std::time_t>::max())
            seconds = static_cast<std::time_t>(date->number());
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
    const CAtomLong* length = asLong(info().lookup("piece length"));
    return length ? static_cast<std::int32_t>(static_cast<std::uint32_t>(length->number())) : 0;
}

bool CTorrent::getPieceHashes(std::vector<PieceHash>& out) const {
    out.clear();
    const CAtomString* pieces = asString(info().lookup("pieces"));
    if (!pieces || pieces->bytes().empty()) return false;
    const std::string_view bytes = pieces->bytes();
    out.resize((bytes.size() + 19) / 20);
    for (std::size_t block = 0; block < out.size(); ++block) {
        // A short final block is padded with zero bytes.
        const std::size_t begin = block * 20;
        const std::size_t count = std::min<std::size_t>(20, bytes.size() - begin);
        std::copy_n(reinterpret_cast<const std::uint8_t*>(bytes.data()) + begin, count, out[block].begin());
    }
    return true;
}

std::int32_t CTorrent::getPieceCount() const {
    const CAtomString* pieces = asString(info().lookup("pieces"));
    return pieces ? static_cast<std::int32_t>((pieces->bytes().size() + 19) / 20) : 0;
}

TorrentFacts CTorrent::facts(TrackerUrls trackers) const {
    TorrentFacts facts;
    facts.name = getName();
    // A v2-only torrent has no v1 swarm for a btih link to find.
    if (!isV2Only()) facts.infoHash = getInfoHash(InfoHashForm::hex);
    facts.infoHashV2 = infoHashV2_;
    facts.infoSpan = infoSpan_;
    facts.totalLength = getTotalLength();
    const std::size_t files = getFileCount();
    // Without "files" a v1 torrent holds one file; a v2 file tree counts its own.
    facts.fileCount = files == 0 && !isV2Only() ? 1 : files;
    if (trackers == TrackerUrls::collected) facts.trackers = getTrackerUrls();
    return facts;
}

Result<TorrentFacts, LoadError> readTorrentFacts(const std::string& path, TrackerUrls trackers) {
    CTorrent torrent;
    if (!torrent.load(path)) return failure(torrent.loadStatus().error, torrent.loadStatus().systemError);
    return torrent.facts(trackers);
}

std::int64_t CTorrent::getTotalLength() const {
    if (isV2Only()) {
        const auto tree = fileTreeTotals(info());
        return tree ? tree->totalLength : 0;
    }
    if (const CAtomLong* length = asLong(info().lookup("length"))) return length->number();
    std::uint64_t total = 0;  // unsigned so that absurd lengths wrap instead of overflowing
    if (!visitFileEntries([&total](const FileEntryView& entry) { total += static_cast<std::uint64_t>(entry.length); }))
        return 0;
    return static_cast<std::int64_t>(total);
}

std::vector<FileEntry> CTorrent::getFileEntries() const {
    std::vector<FileEntry> entries;
    const bool wellFormed = visitFileEntries([&entries](const FileEntryView& entry) {
        FileEntry built;
        for (const auto& component : entry.path->itemsRef()) {
            built.path += '\\';
            built.path += component->asText();
        }
        built.length = entry.length;
        built.index = static_cast<std::int32_t>(entries.size());
        entries.push_back(std::move(built));
    });
    if (!wellFormed) entries.clear();
    return entries;
}

std::size_t CTorrent::getFileCount() const {
    if (isV2Only()) {
        const auto tree = fileTreeTotals(info());
        return tree ? tree->fileCount : 0;
    }
    std::size_t count = 0;
    return visitFileEntries([&count](const FileEntryView&) { ++count; }) ? count : 0;
}

bool CTorrent::visitFileEntries(const std::function<void(const FileEntryView&)>& visit) const {
    const CAtomList* files = asList(info().lookup("files"));
    if (!files) return true;
    // Check the whole list first: one malformed entry means no entry is reported.
    for (const auto& item : files->itemsRef()) {
        const CAtomDicti* file = asDict(item.get());
        const CAtomLong* length = file ? asLong(file->lookup("length")) : nullptr;
        const CAtomList* path = file ? asList(file->lookup("path")) : nullptr;
        if (!length || length->number() < 0 || !path) return false;
        for (const auto& component : path->itemsRef())
            if (!component->isStringAtom()) return false;
    }
    for (const auto& item : files->itemsRef()) {
        const auto& file = static_cast<const CAtomDicti&>(*item);
        visit({static_cast<const CAtomLong*>(file.lookup("length"))->number(),
               static_cast<const CAtomList*>(file.lookup("path"))});
    }
    return true;
}

bool CTorrent::getFiles(std::vector<std::int64_t>& lengths, std::vector<std::string>& paths) const {
    lengths.clear();
    paths.clear();
    for (FileEntry& entry : getFileEntries()) {
        lengths.push_back(entry.length);
        paths.push_back(std::move(entry.path));
    }
    return !lengths.empty();
}

std::string CTorrent::getInfoHash(InfoHashForm form) const {
    if (form == InfoHashForm::raw) return percentEscape(infoHash_.digest().data(), infoHash_.digest().size());
    return infoHash_.reportHash(0);
}

std::string CTorrent::getInfoHashV2() const { return infoHashV2_; }

bool CTorrent::isV2Only() const { return infoDict_ && ::isV2Only(*infoDict_); }

std::vector<std::string> CTorrent::getTrackerUrls() const { return trackerUrls(metainfo_); }

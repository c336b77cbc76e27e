/*
 * Builds synthetic .torrent metainfo in canonical bencode from one std::mt19937_64.
 * randomTorrentShape draws the piece-list length and the file count. makeTorrent then draws the
 * piece length, the total length, the name, the info dictionary and the optional top-level keys,
 * and randomTitle supplies names and comments in several scripts. Values are encoded by
 * byteString, integer and list, and the Dictionary class sorts its keys before writing them out.
 * The output depends only on the generator's state and the order of the calls, so the same seed
 * gives the same bytes.
 */
#include "torrent_maker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace {

template <typename T, std::size_t N>
const T& pick(std::mt19937_64& random, const std::array<T, N>& pool) {
    // Draws an index uniformly over all N entries, 0 to N - 1 inclusive.
    return pool[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
}

std::int64_t between(std::mt19937_64& random, std::int64_t low, std::int64_t high) {
    // Both ends are inclusive: between(random, 1, 3) gives 1, 2 or 3.
    return std::uniform_int_distribution<std::int64_t>(low, high)(random);
}

bool chance(std::mt19937_64& random, double probability) { return std::bernoulli_distribution(probability)(random); }

// Bencode, written out by hand.
std::string byteString(std::string_view bytes) { return std::to_string(bytes.size()) + ':' + std::string(bytes); }
// integer(42) gives "i42e", and a negative value keeps its sign, as in "i-5e".
std::string integer(std::int64_t value) { return 'i' + std::to_string(value) + 'e'; }

// Items must already be encoded; they are joined between 'l' and 'e', so an empty vector gives
// "le".
std::string list(const std::vector<std::string>& encodedItems) {
    std::string out = "l";
    for (const std::string& item : encodedItems) out += item;
    return out + 'e';
}

// Gathers (key, encoded value) pairs and writes them in byte order of the keys, as canonical
// bencode wants; std::string compares bytes as unsigned, a proper prefix first.
class Dictionary {
public:
    Dictionary& add(std::string key, std::string encodedValue) {
        entries_.emplace_back(std::move(key), std::move(encodedValue));
        return *this;
    }
    std::string encode() {
        // Keys that appear twice are both kept, and their relative order is unspecified because
        // std::sort is not stable.
        std::sort(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // The size is only a reserve estimate: 2 for 'd' and 'e', plus 8 per entry for a key's
        // length digits and colon. A longer result simply grows the string.
        std::size_t size = 2;
        for (const auto& [key, value] : entries_) size += key.size() + value.size() + 8;
        std::string out;
        out.reserve(size);
        out += 'd';
        for (const auto& [key, value] : entries_) {
            out += byteString(key);
            out += value;
        }
        out += 'e';
        return out;
    }

private:
    // Raw keys paired with their already encoded values. Keys are length-prefixed only in
    // encode().
    std::vector<std::pair<std::string, std::string>> entries_;
};

using Words = std::array<std::string_view, 16>;

// Each pool holds sixteen entries, so pick() chooses uniformly among them.
constexpr Words kAsciiWords = {"Ubuntu",  "Desktop",    "Season",      "Complete", "Collection", "Live",
                               "Concert", "Remastered", "Documentary", "Ocean",    "Planet",     "Mountain",
                               "Jazz",    "Classics",   "Lectures",    "Archive"};
constexpr Words kChineseWords = {"电影", "纪录片", "音乐", "合集", "高清", "中文字幕", "经典", "演唱会",
                                 "动画", "全集",   "蓝光", "原声", "自然", "历史",     "教程", "珍藏版"};
constexpr Words kJapaneseWords = {"アニメ", "第一話", "音楽",   "ライブ",           "映画",   "ドラマ", "さくら",
                                  "東京",   "夏の空", "完全版", "サウンドトラック", "写真集", "ゲーム", "星の歌",
                                  "物語",   "特典"};
constexpr Words kKoreanWords = {"드라마", "음악",   "영화", "다큐멘터리", "서울", "사랑",   "여름", "콘서트",
                                "전집",   "고화질", "자막", "애니메이션", "바다", "이야기", "앨범", "특별판"};
constexpr Words kCyrillicWords = {"Фильм",   "Музыка", "Сезон",  "Документальный", "Сборник",  "Концерт",
                                  "Лекции",  "Война",  "Мир",    "Русский",        "Классика", "Природа",
                                  "История", "Полная", "Версия", "Архив"};
constexpr Words kEmoji = {"🎵", "🎬", "📚", "🚀", "🌸", "🔥", "🎮", "🌙", "⭐", "🐱", "🎧", "📷", "🌊", "🍜", "🎄", "💿"};
constexpr std::array<std::string_view, 8> kTags = {"1080p", "720p", "2160p", "FLAC", "WEB-DL", "BluRay", "x264", "MP3"};

constexpr std::array<std::string_view, 12> kTrackers = {
    "http://tracker.example.org:6969/announce", "udp://open.tracker.example.net:1337/announce",
    "http://bt.example.com/announce",           "https://tracker.example.io:443/announce",
    "http://t.example.cn:8080/announce.php",    "udp://tracker.example.ru:80/announce",
    "http://tracker.example.jp:2710/announce",  "udp://exodus.example.org:6969/announce",
    "http://retracker.example.net/announce",    "http://bt2.example.kr:6881/announce",
    "udp://tracker.example.de:451/announce",    "http://announce.example.tv:7070/a/b0c1d2e3f4/announce"};
constexpr std::array<std::string_view, 8> kClients = {
    "mktorrent 1.1",  "qBittorrent v4.5.2", "Transmission/3.00 (bb6b5a062e)",
    "uTorrent/3.5.5", "BitComet/1.85",      "libtorrent",
    "Deluge 2.1.1",   "Azureus/5.7.6.0"};
constexpr std::array<std::string_view, 8> kSingleExtensions = {".mkv", ".iso", ".zip",  ".mp4",
                                                               ".pdf", ".7z",  ".flac", ".epub"};
constexpr std::array<std::string_view, 8> kEntryExtensions = {".mkv", ".flac", ".mp3", ".srt",
                                                              ".jpg", ".nfo",  ".txt", ".ass"};
constexpr std::array<std::string_view, 8> kSubfolders = {"CD1",       "CD2",  "Extras", "Subs",
                                                         "Season 01", "字幕", "特典",   "Бонус"};

// Separators go only between words: a count of 3 with "." gives "A.B.C", and a count of 0 gives an
// empty string.
std::string joinWords(std::mt19937_64& random, const Words& words, int count, std::string_view separator) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i) out += separator;
        out += pick(random, words);
    }
    return out;
}

std::string piecesString(std::mt19937_64& random, std::size_t length) {
    // Each 64-bit draw fills up to 8 bytes, and the last chunk copies only what is left. A length
    // of 20 takes three draws copying 8, 8 and 4 bytes, laid out in the machine's byte order.
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; i += 8) {
        const std::uint64_t word = random();
        std::memcpy(bytes.data() + i, &word, std::min<std::size_t>(8, length - i));
    }
    return bytes;
}

std::string announceList(std::mt19937_64& random) {
    std::vector<std::string> tiers;
    // One to four tiers of one to three URLs each. A URL can repeat within a tier and across
    // tiers.
    const auto tierCount = between(random, 1, 4);
    for (std::int64_t t = 0; t < tierCount; ++t) {
        std::vector<std::string> urls;
        const auto urlCount = between(random, 1, 3);
        for (std::int64_t u = 0; u < urlCount; ++u) urls.push_back(byteString(pick(random, kTrackers)));
        tiers.push_back(list(urls));
    }
    return list(tiers);
}

// Paths below the torrent's folder: a running number keeps them apart, some lie in sub-folders.
std::string fileList(std::mt19937_64& random, std::size_t count, std::int64_t totalLength) {
    // Needs count of at least one, since count - 1 is unsigned. makeTorrent passes the shape's
    // fileCount, which randomTorrentShape keeps between 2 and 200.
    std::vector<std::int64_t> cuts(count - 1);
    // Cut points are drawn uniformly in [0, totalLength] and sorted, then totalLength is appended.
    // Each file's length is the gap to the previous cut, so the lengths sum to totalLength and may
    // be zero. With a total of 100 and cuts 30 and 70, the files get 30, 40 and 30.
    for (std::int64_t& cut : cuts) cut = between(random, 0, totalLength);
    std::sort(cuts.begin(), cuts.end());
    cuts.push_back(totalLength);
    std::vector<std::string> entries;
    entries.reserve(count);
    std::int64_t previous = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<std::string> path;
        // Zero to two sub-folder names, which can repeat, go before the leaf name.
        const auto depth = between(random, 0, 2);
        for (std::int64_t d = 0; d < depth; ++d) path.push_back(byteString(pick(random, kSubfolders)));
        const std::string leaf =
            std::to_string(i + 1) + ' ' + randomTitle(random, 3) + std::string(pick(random, kEntryExtensions));
        path.push_back(byteString(leaf));
        // Each file is a dictionary of its length and path; sorting puts "length" before "path".
        entries.push_back(Dictionary().add("length", integer(cuts[i] - previous)).add("path", list(path)).encode());
        previous = cuts[i];
    }
    return list(entries);
}

}  // namespace

std::string randomTitle(std::mt19937_64& random, int maxWords) {
    // One to maxWords words, drawn once and shared by every branch below.
    const auto words = static_cast<int>(between(random, 1, maxWords));
    // Ten equally likely cases: dotted ASCII with a tag 3 in 10, spaced ASCII 1 in 10, a bracketed
    // tag before unspaced Chinese 2 in 10, then Japanese, Korean, Cyrillic and emoji-framed ASCII
    // (case 9 through default) 1 in 10 each.
    switch (between(random, 0, 9)) {
    case 0:
    case 1:
    case 2:
        return joinWords(random, kAsciiWords, words, ".") + '.' + std::string(pick(random, kTags));
    case 3:
        return joinWords(random, kAsciiWords, words, " ");
    case 4:
    case 5:
        return '[' + std::string(pick(random, kTags)) + "] " + joinWords(random, kChineseWords, words, "");
    case 6:
        return joinWords(random, kJapaneseWords, words, " ");
    case 7:
        return joinWords(random, kKoreanWords, words, " ");
    case 8:
        return joinWords(random, kCyrillicWords, words, " ");
    default:
        return std::string(pick(random, kEmoji)) + ' ' + joinWords(random, kAsciiWords, words, " ") + ' ' +
               std::string(pick(random, kEmoji));
    }
}

TorrentShape randomTorrentShape(std::mt19937_64& random) {
    constexpr double kMedianPiecesBytes = 50e3;
    // A log-normal with mu = log(50,000) has a median of 50,000 bytes; a sigma of 1.1 gives the
    // long tail.
    const double drawn = std::lognormal_distribution<double>(std::log(kMedianPiecesBytes), 1.1)(random);
    // Clamped to 2,000 to 1,500,000 before the cast, so extreme draws pile up at the ends.
    const auto bytes = static_cast<std::size_t>(std::clamp(drawn, 2e3, 1.5e6));
    TorrentShape shape;
    // Rounded down to a multiple of 20, one SHA-1 hash per piece, and never below 20. For example,
    // 51,237 becomes 51,220, which is 2,561 hashes.
    shape.piecesBytes = std::max<std::size_t>(20, bytes - bytes % 20);
    // 55 percent of shapes are multi-file; the rest keep fileCount at 0, which means single-file.
    if (chance(random, 0.55)) {
        // Log-uniform between 2 and 200, so 2 to 20 files is as likely as 20 to 200. The clamp
        // keeps rounding inside that range.
        const double files = std::exp(std::uniform_real_distribution<double>(std::log(2.0), std::log(200.0))(random));
        shape.fileCount = static_cast<std::size_t>(std::clamp(std::lround(files), 2L, 200L));
    }
    return shape;
}

MadeTorrent makeTorrent(std::mt19937_64& random, const TorrentShape& shape) {
    // A power of two from 2^16 to 2^22, that is 64 KiB to 4 MiB.
    const std::int64_t pieceLength = std::int64_t{1} << between(random, 16, 22);
    const auto pieceCount = static_cast<std::int64_t>(shape.piecesBytes / 20);
    // Every piece but the last is full, and the last holds 1 to pieceLength bytes. Three pieces of
    // 65,536 with a last piece of 10 give 131,082. A shape with fewer than 20 pieces bytes has no
    // pieces and a length of 0.
    const std::int64_t totalLength =
        pieceCount == 0 ? 0 : (pieceCount - 1) * pieceLength + between(random, 1, pieceLength);

    // The piece hashes come from a generator of their own, so that everything else a torrent
    // draws does not depend on how long its piece list is.
    std::mt19937_64 piecesRandom(random());

    MadeTorrent made;
    made.name = randomTitle(random, 6);
    // Only a single-file torrent's name gets a file extension; a multi-file name stays a bare
    // title.
    if (shape.fileCount == 0) made.name += pick(random, kSingleExtensions);

    Dictionary info;
    info.add("name", byteString(made.name))
        .add("piece length", integer(pieceLength))
        .add("pieces", byteString(piecesString(piecesRandom, shape.piecesBytes)));
    // A single-file info has "length", and a multi-file info has "files", whose lengths sum to the
    // same totalLength.
    if (shape.fileCount == 0)
        info.add("length", integer(totalLength));
    else
        info.add("files", fileList(random, shape.fileCount, totalLength));
    // About 10 percent of torrents are marked private.
    if (chance(random, 0.1)) info.add("private", integer(1));

    Dictionary top;
    // The optional keys appear with probabilities of 95, 80, 60 and 50 percent; "created by",
    // "creation date" and "info" are always present.
    if (chance(random, 0.95)) top.add("announce", byteString(pick(random, kTrackers)));
    if (chance(random, 0.8)) top.add("announce-list", announceList(random));
    if (chance(random, 0.6)) top.add("comment", byteString(randomTitle(random, 8)));
    top.add("created by", byteString(pick(random, kClients)));
    top.add("creation date", integer(between(random, 1104537600, 1735689600)));  // 2005 to 2024
    if (chance(random, 0.5)) top.add("encoding", byteString("UTF-8"));
    // The info dictionary is encoded first and added as one encoded value; sorting the top-level
    // keys then places "info" in byte order among them.
    top.add("info", info.encode());
    made.bytes = top.encode();
    return made;
}

// The torrent reader on arbitrary file content: the record must be consistent, and a loaded
// torrent's info hashes must be the SHA-1 (unless it is v2-only) and, for a v2 swarm, the SHA-256
// of the bytes the decoder reports for the first "info", the one clients read.

#include "first_entry.h"
#include "fuzz_check.h"
#include "torrent/bencode.h"
#include "torrent/bencode_document.h"
#include "torrent/sha1.h"
#include "torrent/torrent_file_info.h"
#include "torrent/torrent_v2.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace {

// One scratch file for the whole process, rewritten for every input.
class ScratchFile {
public:
    ScratchFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "torrent_file_fuzz.XXXXXX").string();
        fd_ = ::mkstemp(pattern.data());
        FUZZ_CHECK(fd_ >= 0);
        path_ = pattern;
    }
    ~ScratchFile() {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Overwrites, then cuts to size: on ext4 a truncation to zero makes the next close flush to disk.
    const std::string& write(std::string_view bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t written = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            FUZZ_CHECK(written > 0);
            done += static_cast<std::size_t>(written);
        }
        FUZZ_CHECK(::ftruncate(fd_, static_cast<off_t>(bytes.size())) == 0);
        return path_;
    }

private:
    int fd_ = -1;
    std::string path_;
};

std::string sha1Hex(std::string_view bytes) {
    CSHA1 sha;
    sha.update(bytes.data(), bytes.size());
    sha.final();
    return sha.reportHash(0);
}

bool isLowerHexDigest(const std::string& text, std::size_t digestSize) {
    if (text.size() != 2 * digestSize) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool isStructureError(LoadError error) {
    switch (error) {
    case LoadError::invalidPieceLength:
    case LoadError::invalidPieces:
    case LoadError::invalidLength:
    case LoadError::invalidFiles:
    case LoadError::invalidPath:
    case LoadError::invalidSymlinkPath:
    case LoadError::invalidFileTree:
    case LoadError::invalidPiecesRoot:
        return true;
    default:
        return false;
    }
}

// Why these bytes are no torrent, as far as the decoder alone tells: none when they hold a
// dictionary "info", whose structure the reader then judges.
LoadError expectedError(std::string_view bytes, const CAtom* value, const DecodeReport& report,
                        const BencodeValue& info) {
    if (bytes.empty()) return LoadError::empty;
    if (!value) return LoadError::notBencoded;
    if (!value->isDictiAtom()) return LoadError::notDictionary;
    if (!report.complete) return LoadError::truncated;
    if (!info.isDictionary()) return LoadError::noInfo;
    return LoadError::none;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ScratchFile scratch;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = scratch.write(bytes);
    const auto loaded = loadTorrentFileInfo(path);
    const LoadError error = loaded ? LoadError::none : loaded.error().code;
    const auto info = readTorrentFileInfo(path);
    FUZZ_CHECK(info != nullptr);
    FUZZ_CHECK(info->fileLengths.size() == info->filePaths.size());

    DecodeReport report;
    report.watchKey = "info";
    const auto value = decodeAtom(bytes, &report);
    const BencodeDocument document(bytes);
    const BencodeValue infoValue =
        document.root().isDictionary() ? firstEntry(document.root(), "info") : BencodeValue();
    const LoadError expected = expectedError(bytes, value.get(), report, infoValue);
    // Bytes that decode to a torrent may still lack the structure clients require.
    FUZZ_CHECK(error == expected || (expected == LoadError::none && isStructureError(error)));
    if (error != LoadError::none) {
        FUZZ_CHECK(info->infoHash.empty() && info->name.empty() && info->fileLengths.empty());
        return 0;
    }
    FUZZ_CHECK(info->totalLength > 0);

    FUZZ_CHECK(report.watchedFound && report.watchedBegin < report.watchedEnd && report.watchedEnd <= size);
    const std::string_view infoBytes = bytes.substr(report.watchedBegin, report.watchedEnd - report.watchedBegin);
    const auto spanValue = decodeAtom(infoBytes);
    FUZZ_CHECK(spanValue && encodeAtom(*spanValue) == encodeAtom(*infoValue.toAtom()));
    // The swarms as the first keys say: "meta version" 2 for v2, without "pieces" for v2 only.
    const BencodeValue version = firstEntry(infoValue, "meta version");
    const bool v2 = version.isInteger() && version.integer() == 2;
    const bool v2Only = v2 && !firstEntry(infoValue, "pieces");
    if (v2Only) {
        FUZZ_CHECK(info->infoHash.empty());
    } else {
        FUZZ_CHECK(isLowerHexDigest(info->infoHash, CSHA1::digestSize));
        FUZZ_CHECK(info->infoHash == sha1Hex(infoBytes));
    }
    if (v2) {
        FUZZ_CHECK(isLowerHexDigest(info->infoHashV2, 32));
        FUZZ_CHECK(info->infoHashV2 == infoHashV2(infoBytes));
    } else {
        FUZZ_CHECK(info->infoHashV2.empty());
    }
    return 0;
}

// The torrent reader on arbitrary file content: the record must be consistent, and a loaded
// torrent's info hashes must be the SHA-1 (unless it is v2-only) and, for a v2 swarm, the SHA-256
// of the bytes the decoder reports for "info".

#include "fuzz_check.h"
#include "torrent/bencode.h"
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

// Why these bytes are no torrent, judged from the decoder alone.
LoadError expectedError(std::string_view bytes, const CAtom* value, const DecodeReport& report) {
    if (bytes.empty()) return LoadError::empty;
    if (!value) return LoadError::notBencoded;
    if (!value->isDictiAtom()) return LoadError::notDictionary;
    if (!report.complete) return LoadError::truncated;
    const CAtom* info = static_cast<const CAtomDicti&>(*value).lookup("info");
    if (!info || !info->isDictiAtom()) return LoadError::noInfo;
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
    FUZZ_CHECK(error == expectedError(bytes, value.get(), report));
    if (error != LoadError::none) {
        FUZZ_CHECK(info->infoHash.empty() && info->name.empty() && info->fileLengths.empty());
        return 0;
    }

    const auto& infoDict = static_cast<const CAtomDicti&>(*static_cast<const CAtomDicti&>(*value).lookup("info"));
    FUZZ_CHECK(report.watchedFound && report.watchedBegin < report.watchedEnd && report.watchedEnd <= size);
    const std::string_view infoBytes = bytes.substr(report.watchedBegin, report.watchedEnd - report.watchedBegin);
    // The swarms as the CAtom tree shows them: "meta version" 2 for v2, without "pieces" for v2 only.
    const CAtom* version = infoDict.lookup("meta version");
    const bool v2 = version && version->isLongAtom() && static_cast<const CAtomLong&>(*version).number() == 2;
    const bool v2Only = v2 && !infoDict.lookup("pieces");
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

#include "torrent/bencode_file.h"

#include <cstring>
#include <utility>

namespace {

bool startsBencodedValue(unsigned char byte) {
    return byte == 'd' || byte == 'l' || byte == 'i' || (byte >= '0' && byte <= '9');
}

}  // namespace

std::string describeLoadStatus(const LoadStatus& status) {
    switch (status.error) {
    case LoadError::none: return "ok";
    case LoadError::cannotOpen: return std::string("cannot open: ") + std::strerror(status.systemError);
    case LoadError::notAFile: return "not a file";
    case LoadError::tooLarge: return "too large (over 64 MiB)";
    case LoadError::empty: return "empty file";
    case LoadError::notBencoded: return "not bencoded";
    case LoadError::truncated: return "truncated";
    case LoadError::notDictionary: return "not a dictionary";
    }
    return "unknown error";
}

Result<BencodedFile, LoadError> readBencodedFile(const std::string& path, const std::string& watchKey) {
    // A stream whose first byte starts no value is rejected at once instead of read to the limit.
    auto bytes = readFileBytes(path, kMaxBencodedFileSize, startsBencodedValue);
    if (!bytes) {
        switch (bytes.error().code) {
        case ReadError::cannotOpen: return failure(LoadError::cannotOpen, bytes.error().systemError);
        case ReadError::notAFile: return failure(LoadError::notAFile, bytes.error().systemError);
        case ReadError::tooLarge: return failure(LoadError::tooLarge);
        }
    }
    if (bytes->size == 0) return failure(LoadError::empty);
    BencodedFile file{std::move(*bytes), nullptr, {}};
    file.report.watchKey = watchKey;
    file.report.bufferOwner = file.bytes.data;
    file.value = decodeAtom(file.bytes.view(), &file.report);
    if (!file.value) return failure(LoadError::notBencoded);
    return file;
}

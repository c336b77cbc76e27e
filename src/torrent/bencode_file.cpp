#include "torrent/bencode_file.h"

#include <cstring>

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

BencodedFile readBencodedFile(const std::string& path, const std::string& watchKey) {
    BencodedFile file;
    // A stream whose first byte starts no value is rejected at once instead of read to the limit.
    file.bytes = readFileBytes(path, kMaxBencodedFileSize, startsBencodedValue);
    switch (file.bytes.error) {
    case ReadError::none: break;
    case ReadError::cannotOpen: file.status = {LoadError::cannotOpen, file.bytes.systemError}; return file;
    case ReadError::notAFile: file.status = {LoadError::notAFile, file.bytes.systemError}; return file;
    case ReadError::tooLarge: file.status = {LoadError::tooLarge, 0}; return file;
    }
    if (file.bytes.size == 0) {
        file.status.error = LoadError::empty;
        return file;
    }
    file.report.watchKey = watchKey;
    file.report.bufferOwner = file.bytes.data;
    file.value = decodeAtom(file.bytes.view(), &file.report);
    if (!file.value) file.status.error = LoadError::notBencoded;
    return file;
}

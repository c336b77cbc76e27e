/*
 * Loads a bencoded file into a BencodedFile that holds both the file's bytes and a BencodeDocument
 * decoded over them. File-read errors and decode statuses are each translated into a LoadError,
 * and an empty file gets an error of its own.
 */
#include "torrent/bencode_file.h"

#include <utility>

namespace {

// True only for the four bytes the decoder accepts as the start of a value.
bool startsBencodedValue(unsigned char byte) {
    return byte == 'd' || byte == 'l' || byte == 'i' || (byte >= '0' && byte <= '9');
}

}  // namespace

Result<BencodedFile, LoadError> readBencodedFile(const std::string& path, const std::string& watchKey) {
    // The path overload accepts regular files only.
    return readBencodedFile(FileLocation{path}, FileKinds::regular, watchKey);
}

Result<BencodedFile, LoadError> readBencodedFile(const FileLocation& location, FileKinds kinds,
                                                 const std::string& watchKey) {
    // A stream whose first byte starts no value is rejected at once instead of read to the limit.
    auto bytes = readFileBytes(location, kMaxBencodedFileSize, kinds, startsBencodedValue);
    if (!bytes) {
        // Only cannotOpen and notAFile pass on the system error.
        switch (bytes.error().code) {
        case ReadError::cannotOpen:
            return failure(LoadError::cannotOpen, bytes.error().systemError);
        case ReadError::notAFile:
            return failure(LoadError::notAFile, bytes.error().systemError);
        case ReadError::notRegular:
            return failure(LoadError::notRegular);
        case ReadError::tooLarge:
            return failure(LoadError::tooLarge);
        case ReadError::outOfMemory:
            return failure(LoadError::outOfMemory);
        }
    }
    // Without this check, zero bytes would decode to notBencoded, because the document skips
    // decoding when the position reaches the end.
    if (bytes->size == 0) return failure(LoadError::empty);
    BencodedFile file{std::move(*bytes), {}};
    // The document is built only after the bytes are in `file`, so it indexes the file's own copy.
    file.document = BencodeDocument(file.bytes.view(), watchKey);
    switch (file.document.status()) {
    case DecodeStatus::ok:
        break;
    case DecodeStatus::notBencoded:
        return failure(LoadError::notBencoded);
    case DecodeStatus::tooManyValues:
        return failure(LoadError::tooManyValues);
    case DecodeStatus::outOfMemory:
        return failure(LoadError::outOfMemory);
    }
    return file;
}

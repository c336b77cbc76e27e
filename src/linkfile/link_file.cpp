/*
 * Reads link-file bytes and decrypts their text. The password's UTF-8 is turned into a GB18030
 * key, the cipher bytes are run through an RC4 stream piece by piece, and each decrypted piece
 * passes through a Gb18030Decoder on its way to a sink. Text ends at the first zero byte or at the
 * end of input. decryptedLinkText collects all of it into one string from bytes already in memory.
 */
#include "linkfile/link_file.h"

#include "linkfile/rc4.h"
#include "text/text_encoding.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

Result<std::string, ReadError> readLinkFileBytes(const std::string& path, std::size_t limit) {
    auto file = readFileBytes(path, limit);
    if (!file) return file.error();
    try {
        // Copies the bytes read into an owned string; a failed allocation is reported like a read
        // error, with ENOMEM.
        return std::string(file->view());
    } catch (const std::bad_alloc&) {
        return failure(ReadError::outOfMemory, ENOMEM);
    }
}

std::string passwordKey(const std::string& utf8Password) {
    // When the password cannot be converted, its UTF-8 bytes are used as the key unchanged.
    return gb18030FromUtf8(utf8Password).value_or(utf8Password);
}

namespace {

Result<void, DecryptError> decryptPieces(const CipherSource& read, std::string_view key,
                                         const DecryptedTextSink& write) {
    Rc4Stream cipher(key);
    Gb18030Decoder decoder;
    const std::unique_ptr<char[]> piece(new char[kDecryptionPiece]);
    std::string text;
    for (bool ended = false; !ended;) {
        // A read of 0 bytes marks the end of input.
        const auto got = read(piece.get(), kDecryptionPiece);
        if (!got) return failure(DecryptError::cannotRead, got.error().systemError);
        cipher.apply(piece.get(), *got);
        // The text ends at the first zero byte after decryption: the rest of that piece is dropped
        // and nothing more is read.
        const auto* zero = static_cast<const char*>(std::memchr(piece.get(), '\0', *got));
        const std::size_t length = zero ? static_cast<std::size_t>(zero - piece.get()) : *got;
        ended = zero || *got == 0;
        text.clear();
        // One decoder lives across all pieces, and finish is called once, on the last piece. A
        // decoder failure is reported as out of memory.
        if (!decoder.decode({piece.get(), length}, text) || (ended && !decoder.finish(text)))
            return failure(DecryptError::outOfMemory);
        // The sink sees only non-empty text; if it returns false, decryption stops.
        if (!text.empty() && !write(text)) return failure(DecryptError::cannotWrite);
    }
    return {};
}

}  // namespace

Result<void, DecryptError> decryptLinkText(const CipherSource& read, std::string_view key,
                                           const DecryptedTextSink& write) {
    // Allocation failures thrown inside, from the piece buffer, the text or the sink, become
    // outOfMemory.
    try {
        return decryptPieces(read, key, write);
    } catch (const std::bad_alloc&) {
        return failure(DecryptError::outOfMemory);
    }
}

Result<std::string, DecryptError> decryptedLinkText(std::string_view cipherBytes, std::string_view key) {
    std::string text;
    const auto decrypted = decryptLinkText(
        [&cipherBytes](char* into, std::size_t size) -> Result<std::size_t, ReadError> {
            // Serves the stored bytes in turn: with 10 bytes left and a larger request, one read
            // returns 10, and the next returns 0, which ends the loop.
            const std::size_t taken = std::min(size, cipherBytes.size());
            if (taken > 0) std::memcpy(into, cipherBytes.data(), taken);
            cipherBytes.remove_prefix(taken);
            return taken;
        },
        key,
        [&text](std::string_view piece) {
            text += piece;
            return true;
        });
    if (!decrypted) return decrypted.error();
    return text;
}

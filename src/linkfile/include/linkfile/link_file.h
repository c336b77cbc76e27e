#pragma once

// Exported link files as the decryption window and the command-line tool read them back.

#include "io/file_read.h"
#include "io/result.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// The whole file, or why it cannot be had (tooLarge past `limit`, outOfMemory).
Result<std::string, ReadError> readLinkFileBytes(const std::string& path, std::size_t limit);

// The cipher key for a typed password: its GB18030 bytes (the raw bytes if it is not valid UTF-8).
std::string passwordKey(const std::string& utf8Password);

enum class DecryptError {
    cannotRead,   // the source failed (its ReadError's errno comes along)
    outOfMemory,  // a piece, the text or the GB18030 decoder could not be had
    cannotWrite,  // the sink refused a piece of text
};

// The cipher bytes, a piece at a time: fills at most `size` bytes and says how many, 0 at the end.
using CipherSource = std::function<Result<std::size_t, ReadError>(char* into, std::size_t size)>;
// Takes the text a piece at a time; false stops the decryption.
using DecryptedTextSink = std::function<bool(std::string_view text)>;

// How much of the cipher bytes is asked for and held at a time.
inline constexpr std::size_t kDecryptionPiece = std::size_t{1} << 20;

// Decrypts what `read` gives with `key` and hands the text to `write` as it comes: the bytes up to
// the first zero byte (text ends there; the rest is not read), decoded from GB18030 as
// displayTextFromGb18030 decodes them, in pieces of whole characters. A wrong key gives other
// text; nothing can tell it apart. The memory held stays within a few pieces whatever the size.
// On failure, what `write` was given stays given.
Result<void, DecryptError> decryptLinkText(const CipherSource& read, std::string_view key,
                                           const DecryptedTextSink& write);

// The whole text of cipher bytes held in memory, as decryptLinkText gives it.
Result<std::string, DecryptError> decryptedLinkText(std::string_view cipherBytes, std::string_view key);

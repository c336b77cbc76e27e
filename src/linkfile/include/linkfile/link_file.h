#pragma once

// Exported link files as the decryption window and the command-line tool read them back.

#include "io/file_read.h"
#include "io/result.h"

#include <cstddef>
#include <string>
#include <string_view>

// Larger link files are not read (a million links with names stay far below this).
inline constexpr std::size_t kLinkFileSizeLimit = std::size_t{256} << 20;

// The whole file, or why it cannot be had (tooLarge past `limit`).
Result<std::string, ReadError> readLinkFileBytes(const std::string& path, std::size_t limit = kLinkFileSizeLimit);

// The cipher key for a typed password: its GB18030 bytes (the raw bytes if it is not valid UTF-8).
std::string passwordKey(const std::string& utf8Password);

// Decrypts a link file's bytes and keeps them up to the first zero byte, as text ends there.
// A wrong key gives other bytes; nothing can tell it apart.
std::string decryptLinkFileText(std::string_view cipherBytes, std::string_view key);

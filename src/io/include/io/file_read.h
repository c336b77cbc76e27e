#pragma once

#include "io/result.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

enum class ReadError { cannotOpen, notAFile, tooLarge, outOfMemory };

// A file's content: `size` bytes at `data` (left uninitialised past them, so reading costs no fill).
struct FileBytes {
    std::shared_ptr<char[]> data;
    std::size_t size = 0;

    std::string_view view() const { return {data.get(), size}; }
};

// Reads a whole file of at most `limit` bytes. A larger one is rejected after at most limit + 1
// bytes were read, whatever size it reports, so /dev/zero or a huge sparse file costs no memory.
// Pipes and FIFOs are read to their end; opening never waits for a FIFO's writer.
// `acceptFirstByte`, when given, is asked about the first byte as soon as it arrives; a false
// answer ends the read early (the bytes read so far are returned).
// The errno of a failed open or read comes with cannotOpen (EISDIR with notAFile, ENOMEM with
// outOfMemory: the buffer could not be had).
Result<FileBytes, ReadError> readFileBytes(const std::string& path, std::size_t limit,
                                           bool (*acceptFirstByte)(unsigned char) = nullptr);

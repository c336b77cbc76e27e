/*
 * Buffers stream output in a fixed array and writes it to a descriptor through
 * writeAllToDescriptor, keeping the first errno so that every later write is skipped and reports
 * failure. overflow, xsputn and sync all go through drain, which empties the buffer and resets the
 * put area; the destructor drains too.
 */
#include "cli/descriptor_output.h"

#include "io/descriptor_write.h"

#include <algorithm>
#include <cerrno>
#include <ostream>

DescriptorOutput::DescriptorOutput(int fd) : fd_(fd) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

DescriptorOutput::~DescriptorOutput() { drain(); }

bool DescriptorOutput::writeAll(const char* bytes, std::size_t count) {
    // Once error_ is set nothing more is written, so the stream stays failed with the first errno.
    if (error_ == 0) error_ = writeAllToDescriptor(fd_, {bytes, count});
    return error_ == 0;
}

bool DescriptorOutput::drain() {
    const bool written = writeAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    // The put area is reset even when the write failed, so the buffered bytes are dropped rather
    // than retried.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return written;
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c) {
    if (!drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize DescriptorOutput::xsputn(const char* bytes, std::streamsize count) {
    const auto size = static_cast<std::size_t>(count);
    // What does not fit beside the buffered bytes (filling the buffer exactly included) goes after them.
    if (size >= static_cast<std::size_t>(epptr() - pptr()) && !drain()) return 0;
    // Example with the 64 KiB buffer: 1000 bytes buffered and 2000 more are copied in, but 70000
    // first drain the buffer and then go straight out.
    if (size < buffer_.size() - static_cast<std::size_t>(pptr() - pbase())) {
        std::copy(bytes, bytes + size, pptr());
        pbump(static_cast<int>(size));
        return count;
    }
    // As large as the buffer: straight out, after what the buffer held.
    return writeAll(bytes, size) ? count : 0;
}

int DescriptorOutput::sync() { return drain() ? 0 : -1; }

int writeFailure(const std::ostream& stream) {
    const auto* output = dynamic_cast<const DescriptorOutput*>(stream.rdbuf());
    return output && output->error() != 0 ? output->error() : EIO;
}

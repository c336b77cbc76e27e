#pragma once

#include <array>
#include <iosfwd>
#include <streambuf>

// A buffered output stream buffer on a file descriptor whose every write is checked: the first
// failure is kept (its errno) and fails the stream, so that a full disk or a closed pipe is never
// lost silently. Writes to a closed pipe still raise SIGPIPE as usual.
class DescriptorOutput final : public std::streambuf {
public:
    explicit DescriptorOutput(int fd);
    ~DescriptorOutput() override;
    DescriptorOutput(const DescriptorOutput&) = delete;
    DescriptorOutput& operator=(const DescriptorOutput&) = delete;

    int error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int sync() override;

private:
    bool drain();
    bool writeAll(const char* bytes, std::size_t count);

    int fd_;
    int error_ = 0;
    std::array<char, 64 * 1024> buffer_;
};

// Why writing to `stream` failed: the errno its descriptor gave, or EIO for a stream of another kind.
int writeFailure(const std::ostream& stream);

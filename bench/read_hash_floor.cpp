// read_hash_floor DIR: the least work any torrent-to-magnet converter does on a tree. It walks DIR,
// reads every byte of every *.torrent file and SHA-1-hashes it (OpenSSL), on one thread.

#include "bench_arguments.h"

#include <openssl/evp.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Uses the type from readdir when the file system supplies one. Otherwise it asks fstatat without
// following links, so a link to a folder is not walked.
bool isFolder(int folderFd, const dirent& entry) {
    if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
    struct stat info {};
    return ::fstatat(folderFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

bool isTorrentName(std::string_view name) {
    constexpr std::string_view kExtension = ".torrent";
    if (name.size() < kExtension.size()) return false;
    return std::equal(kExtension.begin(), kExtension.end(), name.end() - kExtension.size(),
                      [](char e, char c) { return e == (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
}

struct FolderCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

class Floor {
public:
    // The digest context and the SHA-1 method are created once and reused for every file.
    Floor()
        : context_(EVP_MD_CTX_new(), &EVP_MD_CTX_free), sha1_(EVP_MD_fetch(nullptr, "SHA1", nullptr), &EVP_MD_free) {}

    // False when a folder or file could not be read.
    bool walk(int parentFd, const char* name) {
        // O_DIRECTORY makes the open fail when name is not a folder.
        const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        const std::unique_ptr<DIR, FolderCloser> dir(::fdopendir(fd));
        if (!dir) {
            ::close(fd);
            return false;
        }
        bool ok = true;
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string_view entryName = entry->d_name;
            if (isFolder(fd, *entry)) {
                // Names starting with a dot are skipped: ".", ".." and hidden folders. Because the
                // call comes before "&& ok", the walk goes on after an earlier failure.
                if (entryName.front() != '.') ok = walk(fd, entry->d_name) && ok;
            } else if (isTorrentName(entryName)) {
                // Hidden .torrent files are still hashed, and a failed file does not stop the
                // walk.
                ok = hashFile(fd, entry->d_name) && ok;
            }
        }
        return ok;
    }

    // Printing the XOR of all digests keeps the hashing work from being left out.
    void report() const {
        std::printf("read_hash_floor: %zu files, %llu bytes, digests xor ", files_,
                    static_cast<unsigned long long>(bytes_));
        for (const unsigned char byte : mixed_) std::printf("%02x", byte);
        std::printf("\n");
    }

private:
    bool hashFile(int folderFd, const char* name) {
        const int fd = ::openat(folderFd, name, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat info {};
        bool ok = ::fstat(fd, &info) == 0;
        // One buffer for all files: it only grows, so its pages are touched once.
        const auto size = ok ? static_cast<std::size_t>(info.st_size) : 0;
        // st_size fixes how much is read. The buffer is resized only when it is too small, so it
        // never shrinks.
        if (size > buffer_.size()) buffer_.resize(size);
        std::size_t used = 0;
        // Stops at st_size bytes. A read returning 0 before that, as from a file that shrank, or
        // an error fails the file.
        while (ok && used < size) {
            const ssize_t got = ::read(fd, buffer_.data() + used, size - used);
            if (got <= 0)
                ok = false;
            else
                used += static_cast<std::size_t>(got);
        }
        ::close(fd);
        if (!ok) return false;
        std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
        unsigned int digestLength = 0;
        // Re-initialising the same context starts a fresh digest for each file.
        EVP_DigestInit_ex(context_.get(), sha1_.get(), nullptr);
        EVP_DigestUpdate(context_.get(), buffer_.data(), used);
        EVP_DigestFinal_ex(context_.get(), digest.data(), &digestLength);
        // Only the first 20 bytes, the length of a SHA-1 digest, are folded in.
        for (std::size_t i = 0; i < mixed_.size(); ++i) mixed_[i] ^= digest[i];
        ++files_;
        bytes_ += used;
        return true;
    }

    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_;
    std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> sha1_;
    std::vector<unsigned char> buffer_;
    std::array<unsigned char, 20> mixed_{};  // keeps every digest observable
    std::size_t files_ = 0;
    std::uint64_t bytes_ = 0;
};

}  // namespace

constexpr const char* kUsage =
    "usage: read_hash_floor DIR\n"
    "Reads every byte of every *.torrent file below DIR and SHA-1-hashes it (OpenSSL) on one\n"
    "thread: the least work any torrent-to-magnet converter does on the tree.\n";

int main(int argc, char** argv) {
    answerHelp(argc, argv, kUsage);
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    Floor floor;
    // AT_FDCWD makes a relative DIR resolve from the working directory.
    const bool ok = floor.walk(AT_FDCWD, argv[1]);
    // Printed even when some files failed, covering what was read.
    floor.report();
    if (!ok) {
        std::fprintf(stderr, "read_hash_floor: some of %s could not be read\n", argv[1]);
        return 1;
    }
    return 0;
}

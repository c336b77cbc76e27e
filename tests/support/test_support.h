#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testing_support {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes bytes to a file below the folder (creating parent folders) and returns its path.
    std::filesystem::path write(const std::string& relative, std::string_view bytes) const;

private:
    std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& path);

// Writes torrentBytes(name) with a padding key after its info, `size` bytes in all, below `dir`
// and returns its path: a torrent of any size (from a hundred bytes up) with the info hash of
// torrentBytes(name). The padding's zero bytes are a hole in the file, so large ones cost no writes.
std::filesystem::path writePaddedTorrent(const TempDir& dir, const std::string& relative, std::string_view name,
                                         std::size_t size);

// Makes folders named `name`, one in the other, `levels` deep below `top`, through descriptors (the
// bottom's path may be longer than any path the kernel takes), and returns the bottom one open.
int makeDeepFolders(const std::filesystem::path& top, const std::string& name, std::size_t levels);
// Removes everything below `top` whatever its depth, holding two descriptors at a time.
void removeContentsAtAnyDepth(const std::filesystem::path& top);
std::filesystem::path fixture(const std::string& name);

// Counts the opens of one file (inotify), from its making on: whoever opens it, this process or
// another. Looking a file up without opening it (O_PATH, stat) is not an open.
class OpenCounter {
public:
    explicit OpenCounter(const std::filesystem::path& path);
    ~OpenCounter();
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

    bool watching() const { return watched_; }
    // The opens since the last call.
    int opens();

private:
    int fd_;
    bool watched_ = false;
};

// A single-file torrent written by hand; its info hash is the SHA-1 of the info value's bytes.
inline std::string torrentBytes(std::string_view name) {
    return "d4:infod6:lengthi1e4:name" + std::to_string(name.size()) + ":" + std::string(name) +
           "12:piece lengthi16384e6:pieces20:xxxxxxxxxxxxxxxxxxxxee";
}
// Info hash of torrentBytes("abcd") (SHA-1 of the info value, by Python's hashlib).
inline constexpr const char* kAbcdHash = "f492aab55f2bd2257fe0587b617abfa00338db85";

}  // namespace testing_support

// A whole byte string through a fresh keystream of the link-file cipher (Rc4Stream): encrypts and
// decrypts alike, as the export writes and the decryption reads.
std::string rc4Transform(std::string_view data, std::string_view key);

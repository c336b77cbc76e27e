/*
 * Test helpers on the local file system. TempDir creates a private folder, removes it with
 * everything inside and restores permissions first. Others write padded torrents, read files,
 * build and remove folder chains deeper than a path can name, and count opens of a file.
 * Descriptor-relative calls (openat, mkdirat, unlinkat) keep path lengths bounded at any depth.
 */
#include "support/test_support.h"

#include "linkfile/rc4.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace testing_support {

// mkdtemp fills in the XXXXXX in place and creates the folder with owner-only access.
TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bt2magnet-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

// Every error is swallowed into `ignored`, so the destructor never throws.
TempDir::~TempDir() {
    std::error_code ignored;
    // Tests may leave folders without permissions behind; give them back before removing.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Symlinks are skipped so that permissions of folders outside the tree are not changed
        // through them.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

// Creates missing parent folders and truncates any existing file.
std::filesystem::path TempDir::write(const std::string& relative, std::string_view bytes) const {
    const auto target = path_ / relative;
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + target.string());
    return target;
}

// With a 100-byte head and size 1000, count starts at 898 and drops to 895, because "895:" plus
// 895 bytes, the head and 'e' make 1000. A size with no fit throws: for head 100 and size 113,
// count 9 gives 112 and count 10 needs 114.
std::filesystem::path writePaddedTorrent(const TempDir& dir, const std::string& relative, std::string_view name,
                                         std::size_t size) {
    std::string head = torrentBytes(name);
    head.pop_back();  // the outer dictionary's 'e'
    head += "7:padding";
    if (size < head.size() + 4) throw std::invalid_argument("no padded torrent that small");
    // The padding's count, its ':', its bytes and the closing 'e' fill the rest.
    std::size_t count = size - head.size() - 2;
    while (count > 0 && std::to_string(count).size() + count + head.size() + 2 > size) --count;
    head += std::to_string(count) + ":";
    if (head.size() + count + 1 != size) throw std::invalid_argument("no padded torrent of that size");
    const std::filesystem::path path = dir.write(relative, head);
    // Growing the file with resize_file fills the padding with zero bytes, without building them
    // in memory.
    std::filesystem::resize_file(path, size - 1);
    std::ofstream(path, std::ios::binary | std::ios::app) << 'e';
    return path;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The name is joined under the folder given by the BT2MAGNET_FIXTURES macro.
std::filesystem::path fixture(const std::string& name) { return std::filesystem::path(BT2MAGNET_FIXTURES) / name; }

// Each level is created and opened relative to the previous descriptor. A mkdirat failure such as
// an existing folder is ignored, and that folder is entered. Returns the deepest folder's
// descriptor, which the caller must close, or -1.
int makeDeepFolders(const std::filesystem::path& top, const std::string& name, std::size_t levels) {
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (std::size_t i = 0; i < levels && fd >= 0; ++i) {
        ::mkdirat(fd, name.c_str(), 0700);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    return fd;
}

// Depth first, holding one descriptor at a time. For top/a/b/f it enters a, enters b, unlinks f,
// goes up to a and removes b, then up to top and removes a. The top folder itself stays.
void removeContentsAtAnyDepth(const std::filesystem::path& top) {
    std::vector<std::string> down;  // the names from the top to the folder held
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd >= 0) {
        // Files go at once; the first sub-folder is entered, and an emptied folder left upwards.
        std::string folder;
        // The duplicate is handed to fdopendir because closedir closes the descriptor it owns,
        // while fd is still needed for the *at calls.
        DIR* dir = ::fdopendir(::dup(fd));
        std::vector<std::string> files;
        while (const dirent* entry = dir ? ::readdir(dir) : nullptr) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            struct stat info {};
            // Not following symlinks makes a link to a folder count as a file that is unlinked, so
            // it is never entered.
            if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode)) {
                if (folder.empty()) folder = name;
            } else {
                files.push_back(name);
            }
        }
        if (dir) ::closedir(dir);
        for (const std::string& file : files) ::unlinkat(fd, file.c_str(), 0);
        if (!folder.empty()) {
            const int next = ::openat(fd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
            down.push_back(folder);
            continue;
        }
        if (down.empty()) break;
        // The parent is opened through ".." before the emptied child is removed by its name from
        // `down`.
        const int parent = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        ::unlinkat(parent, down.back().c_str(), AT_REMOVEDIR);
        down.pop_back();
        fd = parent;
    }
    if (fd >= 0) ::close(fd);
}

// The non-blocking descriptor lets opens() stop as soon as the queue is empty.
OpenCounter::OpenCounter(const std::filesystem::path& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) watched_ = ::inotify_add_watch(fd_, path.c_str(), IN_OPEN) >= 0;
}

OpenCounter::~OpenCounter() {
    if (fd_ >= 0) ::close(fd_);
}

// Counts the IN_OPEN events queued since the last call and drains them. Each event is a header
// followed by `len` name bytes, hence the variable step. Without a descriptor, read fails and the
// count is 0.
int OpenCounter::opens() {
    alignas(inotify_event) char events[4096];
    int count = 0;
    for (ssize_t got; (got = ::read(fd_, events, sizeof events)) > 0;) {
        for (ssize_t at = 0; at < got;
             at +=
             static_cast<ssize_t>(sizeof(inotify_event) + reinterpret_cast<const inotify_event*>(events + at)->len))
            ++count;
    }
    return count;
}

}  // namespace testing_support

// Works on a copy, so `data` is unchanged. Each call constructs a fresh Rc4Stream from the key.
std::string rc4Transform(std::string_view data, std::string_view key) {
    std::string bytes(data);
    Rc4Stream(key).apply(bytes.data(), bytes.size());
    return bytes;
}

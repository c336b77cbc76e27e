#include "io/folder_walk.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kTorrentExtension = ".torrent";

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

class DirectoryHandle {
public:
    explicit DirectoryHandle(const std::string& path) : dir_(::opendir(path.c_str())) {}
    ~DirectoryHandle() {
        if (dir_) ::closedir(dir_);
    }
    DirectoryHandle(const DirectoryHandle&) = delete;
    DirectoryHandle& operator=(const DirectoryHandle&) = delete;
    DIR* get() const { return dir_; }

private:
    DIR* dir_;
};

using FolderId = std::pair<dev_t, ino_t>;

bool isFolder(DIR* dir, const dirent& entry) {
    if (entry.d_type == DT_DIR) return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
    struct stat info {};
    return ::fstatat(::dirfd(dir), entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

// A folder's listing, read whole and closed again, so that no handle stays open while the
// walk goes deeper (a deep tree would otherwise run out of file descriptors).
struct FolderContents {
    enum class State { listed, unreadable, walkedBefore } state = State::listed;
    int error = 0;
    std::vector<std::string> torrentFiles;
    std::vector<std::string> folders;
};

FolderContents listFolder(const std::string& folder, std::set<FolderId>& walked) {
    FolderContents contents;
    DirectoryHandle dir(folder);
    if (!dir.get()) {
        contents.state = FolderContents::State::unreadable;
        contents.error = errno;
        return contents;
    }
    struct stat info {};
    if (::fstat(::dirfd(dir.get()), &info) == 0 && !walked.insert({info.st_dev, info.st_ino}).second) {
        contents.state = FolderContents::State::walkedBefore;
        return contents;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) break;
        const std::string_view name = entry->d_name;
        const bool torrentName = isTorrentFileName(name);
        if (name.front() == '.' && !torrentName) continue;  // ".", ".." and dot-folders
        if (isFolder(dir.get(), *entry)) {
            if (name.front() != '.') contents.folders.emplace_back(name);
        } else if (torrentName) {
            contents.torrentFiles.emplace_back(name);
        }
    }
    if (errno != 0) {  // the listing broke off: treat the folder as unreadable
        contents.state = FolderContents::State::unreadable;
        contents.error = errno;
        contents.torrentFiles.clear();
        contents.folders.clear();
        return contents;
    }
    std::sort(contents.torrentFiles.begin(), contents.torrentFiles.end(), nameOrderLess);
    std::sort(contents.folders.begin(), contents.folders.end(), nameOrderLess);
    return contents;
}

// Depth first with an explicit stack of pending sub-folders, so depth costs heap, not stack.
class Walk {
public:
    explicit Walk(FolderVisitor& visitor) : visitor_(visitor) {}

    bool run(const std::string& root) {
        if (!walkOneFolder(folderPathWithSlash(root))) return false;
        while (!pending_.empty()) {
            Level& level = pending_.back();
            if (level.next == level.folders.size()) {
                pending_.pop_back();
                continue;
            }
            const std::string folder = level.path + level.folders[level.next++] + '/';
            if (!walkOneFolder(folder)) return false;
        }
        return true;
    }

private:
    struct Level {
        std::string path;
        std::vector<std::string> folders;
        std::size_t next = 0;
    };

    // Hands the folder's torrent files to the visitor and leaves its sub-folders pending.
    // False when the visitor stopped the walk.
    bool walkOneFolder(const std::string& folder) {
        FolderContents contents = listFolder(folder, walked_);
        if (contents.state == FolderContents::State::walkedBefore) return true;
        if (visitor_.shouldStop()) return false;
        visitor_.enterFolder(folder);
        if (contents.state == FolderContents::State::unreadable) {
            visitor_.unreadableFolder(folder, contents.error);
            return true;
        }
        for (const std::string& name : contents.torrentFiles) {
            const std::string path = folder + name;
            if (path.size() >= PATH_MAX) continue;  // cannot be opened by its path
            if (visitor_.shouldStop()) return false;
            visitor_.torrentFile(path);
        }
        if (!contents.folders.empty()) pending_.push_back({folder, std::move(contents.folders)});
        return true;
    }

    FolderVisitor& visitor_;
    std::set<FolderId> walked_;
    std::vector<Level> pending_;
};

}  // namespace

bool walkFolder(const std::string& root, FolderVisitor& visitor) { return Walk(visitor).run(root); }

std::string folderPathWithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

bool nameOrderLess(std::string_view a, std::string_view b) {
    const auto lower = [](std::string_view s, std::size_t i) {
        return static_cast<unsigned char>(asciiLower(s[i]));
    };
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (lower(a, i) != lower(b, i)) return lower(a, i) < lower(b, i);
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

bool isTorrentFileName(std::string_view name) {
    if (name.size() < kTorrentExtension.size()) return false;
    const std::string_view tail = name.substr(name.size() - kTorrentExtension.size());
    return std::equal(tail.begin(), tail.end(), kTorrentExtension.begin(),
                      [](char c, char e) { return asciiLower(c) == e; });
}

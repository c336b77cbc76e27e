/*
 * Walks a folder tree depth first and reports names matching "*.torrent" to a FolderVisitor.
 * Walk::run opens the root, and walkOneFolder lists each folder with listFolder, reports its
 * torrent files and pushes its sub-folder names as a Level onto pending_. run then takes names
 * from the back Level and opens each child relative to its parent's descriptor. walked_ keeps
 * device and inode pairs, so a folder reached twice is skipped. Levels beyond the last kHeldLevels
 * lose their descriptor; reopen restores it by path and checks the recorded id.
 */
#include "io/folder_walk.h"

#include "io/file_read.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kTorrentExtension = ".torrent";
// Folders held open on the way down; deeper trees reopen the others when the walk returns to them,
// so a walk costs a fixed number of descriptors at any depth.
constexpr std::size_t kHeldLevels = 16;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;

// Only ASCII letters are folded; other bytes, including those of UTF-8 names, compare unchanged.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

using FolderId = std::pair<dev_t, ino_t>;

struct Entry {
    std::string name;
    FoundFile::Kind kind = FoundFile::Kind::regular;
    int error = 0;
    bool link = false;
};

// A folder's listing, read whole through a descriptor of its own that is closed again at once.
struct FolderContents {
    int error = 0;  // the listing failed
    std::vector<Entry> torrentFiles;
    std::vector<std::string> folders;
};

FoundFile::Kind kindOf(mode_t mode) { return S_ISREG(mode) ? FoundFile::Kind::regular : FoundFile::Kind::notRegular; }

FolderContents listFolder(int folderFd) {
    FolderContents contents;
    // fdopendir takes over the duplicate, and closedir closes it, so folderFd stays open for
    // fstatat and for the OpenFolder that outlives the listing.
    const int listingFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    DIR* dir = listingFd < 0 ? nullptr : ::fdopendir(listingFd);
    if (!dir) {
        contents.error = errno;
        if (listingFd >= 0) ::close(listingFd);
        return contents;
    }
    // The descriptor is a copy sharing the read position: start at the top whatever ran before.
    ::rewinddir(dir);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) break;
        const std::string_view name = entry->d_name;
        const bool torrentName = isTorrentFileName(name);
        if (name.front() == '.' && !torrentName) continue;  // ".", ".." and dot-folders
        Entry found{std::string(name)};
        bool folder = entry->d_type == DT_DIR;
        // fstatat with flags 0 follows links, so a link to a folder counts as a folder; a broken
        // link or denied access becomes unreachable, keeping its errno.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            found.link = true;
            struct stat info {};
            if (::fstatat(folderFd, entry->d_name, &info, 0) == 0) {
                folder = S_ISDIR(info.st_mode);
                found.kind = kindOf(info.st_mode);
            } else {
                found.kind = FoundFile::Kind::unreachable;
                found.error = errno;
            }
        } else if (entry->d_type != DT_REG) {
            found.kind = FoundFile::Kind::notRegular;
        }
        if (folder) {
            if (name.front() != '.') contents.folders.push_back(std::move(found.name));
        } else if (torrentName) {
            contents.torrentFiles.push_back(std::move(found));
        }
    }
    const int listingError = errno;
    ::closedir(dir);
    // A listing that fails partway is discarded whole, so the folder is reported unreadable rather
    // than half walked.
    if (listingError != 0) return FolderContents{listingError, {}, {}};
    std::sort(contents.torrentFiles.begin(), contents.torrentFiles.end(),
              [](const Entry& a, const Entry& b) { return nameOrderLess(a.name, b.name); });
    std::sort(contents.folders.begin(), contents.folders.end(), nameOrderLess);
    return contents;
}

// Depth first with an explicit stack of pending sub-folders, so depth costs heap, not stack.
class Walk {
public:
    explicit Walk(FolderVisitor& visitor) : visitor_(visitor) {}

    bool run(const std::string& root) {
        const int fd = openLongPath(AT_FDCWD, root, kFolderFlags);
        if (!walkOneFolder(folderPathWithSlash(root), fd, errno)) return false;
        while (!pending_.empty()) {
            Level& level = pending_.back();
            // Popping a finished Level drops its OpenFolder; the descriptor closes once no
            // FoundFile still shares it.
            if (level.next == level.folders.size()) {
                pending_.pop_back();
                continue;
            }
            // level and name point into pending_, which walkOneFolder may reallocate; all that is
            // needed from them is read before that call.
            const std::string& name = level.folders[level.next++];
            const std::string folder = level.path + name + '/';
            // A successful reopen sets level.folder, so later siblings reuse it; a failed one
            // leaves it null, and every remaining sibling is reported unreadable with reopenError.
            const bool open = level.folder || reopen(level);
            const int childFd = open ? ::openat(level.folder->fd(), name.c_str(), kFolderFlags) : -1;
            if (!walkOneFolder(folder, childFd, open ? errno : level.reopenError)) return false;
        }
        return true;
    }

private:
    struct Level {
        std::string path;
        // Recorded at listing and compared by reopen, so a folder renamed or replaced meanwhile is
        // not walked in its place.
        FolderId id;
        std::shared_ptr<OpenFolder> folder;  // none while closed to spare descriptors
        std::vector<std::string> folders;
        std::size_t next = 0;
        int reopenError = 0;
    };

    // By its path again; it must still be the folder that was listed.
    static bool reopen(Level& level) {
        const int fd = openLongPath(AT_FDCWD, level.path, kFolderFlags);
        if (fd < 0) {
            level.reopenError = errno;
            return false;
        }
        auto folder = std::make_shared<OpenFolder>(fd);
        struct stat info {};
        // A different device or inode is reported as ENOENT; the temporary OpenFolder closes fd on
        // return.
        if (::fstat(fd, &info) != 0 || FolderId{info.st_dev, info.st_ino} != level.id) {
            level.reopenError = ENOENT;
            return false;
        }
        level.folder = std::move(folder);
        return true;
    }

    // Hands the folder's torrent files to the visitor and leaves its sub-folders pending.
    // `fd` is the folder opened (it is taken over), or -1 with the reason in `openError`.
    // False when the visitor stopped the walk.
    bool walkOneFolder(const std::string& path, int fd, int openError) {
        std::shared_ptr<OpenFolder> folder = fd < 0 ? nullptr : std::make_shared<OpenFolder>(fd);
        struct stat info {};
        if (folder && ::fstat(fd, &info) != 0) {
            openError = errno;
            folder.reset();
        }
        const FolderId id{info.st_dev, info.st_ino};
        // A folder seen before (a link cycle, or two links to one folder) is passed over silently.
        // An unopened folder has a zeroed id and is never inserted.
        if (folder && !walked_.insert(id).second) return true;
        if (visitor_.shouldStop()) return false;
        visitor_.enterFolder(path);
        FolderContents contents = folder ? listFolder(fd) : FolderContents{openError, {}, {}};
        if (contents.error != 0) {
            visitor_.unreadableFolder(path, contents.error);
            return true;
        }
        for (Entry& entry : contents.torrentFiles) {
            if (visitor_.shouldStop()) return false;
            visitor_.torrentFile(
                {path + entry.name, std::move(entry.name), folder, entry.kind, entry.error, entry.link});
        }
        if (contents.folders.empty()) return true;
        pending_.push_back({path, id, std::move(folder), std::move(contents.folders)});
        // Example: with 17 levels pending, index 17 - 1 - 16 = 0 loses its descriptor; files
        // already reported keep their own share of it.
        if (pending_.size() > kHeldLevels) pending_[pending_.size() - 1 - kHeldLevels].folder.reset();
        return true;
    }

    FolderVisitor& visitor_;
    std::set<FolderId> walked_;
    std::vector<Level> pending_;
};

}  // namespace

OpenFolder::~OpenFolder() { ::close(fd_); }

bool walkFolder(const std::string& root, FolderVisitor& visitor) { return Walk(visitor).run(root); }

std::string folderPathWithSlash(std::string folder) {
    // An empty path stays empty rather than becoming "/".
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

bool isFolder(const std::string& path) {
    // An O_PATH descriptor opens nothing itself, so naming a FIFO or device here has no side
    // effects.
    const int fd = openLongPath(AT_FDCWD, path, O_PATH | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    const bool folder = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    ::close(fd);
    return folder;
}

bool nameOrderLess(std::string_view a, std::string_view b) {
    const auto lower = [](std::string_view s, std::size_t i) { return static_cast<unsigned char>(asciiLower(s[i])); };
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (lower(a, i) != lower(b, i)) return lower(a, i) < lower(b, i);
    }
    // Example: "a.torrent" and "A.torrent" tie without case and in length, so raw bytes decide:
    // 'A' (65) before 'a' (97). When only lengths differ, "ab" sorts before "AB.x".
    if (a.size() != b.size()) return a.size() < b.size();
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

bool isTorrentFileName(std::string_view name) {
    if (name.size() < kTorrentExtension.size()) return false;
    // The name ".torrent" itself matches; the stored extension is lowercase, so only the name's
    // letters are folded.
    const std::string_view tail = name.substr(name.size() - kTorrentExtension.size());
    return std::equal(tail.begin(), tail.end(), kTorrentExtension.begin(),
                      [](char c, char e) { return asciiLower(c) == e; });
}

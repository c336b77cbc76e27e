#include "io/write_target.h"

#include "io/file_read.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The kernel's own limit on links followed in one lookup.
constexpr int kMaxLinks = 40;

struct Split {
    std::string folder;
    std::string name;
};

Split splitPath(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// A folder only names itself, its parent, or, with a slash at the end, what must be a folder.
bool namesAFolder(const std::string& name) { return name.empty() || name == "." || name == ".."; }

// The rule of fs.protected_symlinks.
bool followable(const struct stat& link, int folder) {
    struct stat info {};
    if (::fstat(folder, &info) != 0) return false;
    const bool stickyAndWorldWritable = (info.st_mode & S_ISVTX) && (info.st_mode & S_IWOTH);
    return !stickyAndWorldWritable || link.st_uid == ::geteuid() || link.st_uid == info.st_uid;
}

bool onProcFs(int folder) {
    struct statfs info {};
    return ::fstatfs(folder, &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

// The text of the link `link` (O_PATH | O_NOFOLLOW) was opened on.
std::optional<std::string> linkText(int link, const struct stat& info) {
    // st_size may be 0 (some file systems) or out of date: grow until the text fits.
    std::string text(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 256, '\0');
    for (;;) {
        const ssize_t got = ::readlinkat(link, "", text.data(), text.size());
        if (got < 0) return std::nullopt;
        if (static_cast<std::size_t>(got) < text.size()) {
            text.resize(static_cast<std::size_t>(got));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

// What a name in a folder is, looked at without following it: the entry opened with O_PATH, so
// that its owner, its kind, a link's text and a folder's descriptor all come from one and the same
// file, whatever the name holds a moment later.
struct Entry {
    FileDescriptor fd;
    struct stat info {};
};

Result<Entry, WriteError> lookAt(int folder, const std::string& name) {
    Entry entry{FileDescriptor(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC))};
    if (entry.fd.get() < 0 || ::fstat(entry.fd.get(), &entry.info) != 0) return failure(WriteError::badTarget, errno);
    return entry;
}

// The text of the symbolic link `link`, seen in `folder`, when it may be followed.
Result<std::string, WriteError> followedText(int folder, const Entry& link, int& links) {
    if (++links > kMaxLinks) return failure(WriteError::badTarget, ELOOP);
    if (!followable(link.info, folder)) return failure(WriteError::untrustedLink, EACCES);
    auto text = linkText(link.fd.get(), link.info);
    if (!text) return failure(WriteError::badTarget, errno);
    if (text->empty()) return failure(WriteError::badTarget, ENOENT);
    return std::move(*text);
}

// Adds the components of `path` to those still to go, which are taken from the back.
void pushComponents(std::vector<std::string>& left, std::string_view path) {
    const std::size_t end = left.size();
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        if (slash > at) left.emplace_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    std::reverse(left.begin() + static_cast<std::ptrdiff_t>(end), left.end());
}

FileDescriptor openRootOr(int from, std::string_view path) {
    return path.starts_with('/') ? FileDescriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC))
                                 : FileDescriptor(::openat(from, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// Opens the folder `path` names, from `from` (the root for an absolute path), one component at a
// time: every symbolic link on the way is followed here, under the rule of sticky folders, not by
// the kernel, and a folder found is the very one opened. Links in /proc (a process's cwd, a
// descriptor) are the kernel's to follow: their text need not name a path. `links` counts the
// links followed in the whole lookup.
Result<FileDescriptor, WriteError> openFolder(int from, const std::string& path, int& links) {
    FileDescriptor folder = openRootOr(from, path);
    if (folder.get() < 0) return failure(WriteError::badTarget, errno);
    std::vector<std::string> left;
    pushComponents(left, path);
    while (!left.empty()) {
        const std::string name = std::move(left.back());
        left.pop_back();
        if (name == ".") continue;
        if (name != "..") {
            auto entry = lookAt(folder.get(), name);
            if (!entry) return entry.error();
            if (S_ISDIR(entry->info.st_mode)) {
                folder = std::move(entry->fd);
                continue;
            }
            if (!S_ISLNK(entry->info.st_mode)) return failure(WriteError::badTarget, ENOTDIR);
            if (!onProcFs(folder.get())) {
                auto text = followedText(folder.get(), *entry, links);
                if (!text) return text.error();
                if (text->starts_with('/')) folder = openRootOr(from, *text);
                if (folder.get() < 0) return failure(WriteError::badTarget, errno);
                pushComponents(left, *text);
                continue;
            }
        }
        FileDescriptor next(::openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (next.get() < 0) return failure(WriteError::badTarget, errno);
        folder = std::move(next);
    }
    return folder;
}

}  // namespace

Result<WriteTarget, WriteError> findWriteTarget(const std::string& path) {
    if (path.empty()) return failure(WriteError::badTarget, ENOENT);
    Split split = splitPath(path);
    if (namesAFolder(split.name)) return failure(WriteError::badTarget, EISDIR);
    int links = 0;
    auto opened = openFolder(AT_FDCWD, split.folder, links);
    if (!opened) return opened.error();
    FileDescriptor folder = std::move(*opened);

    for (;;) {
        auto entry = lookAt(folder.get(), split.name);
        if (!entry) {
            if (entry.error().systemError == ENOENT)
                return WriteTarget{std::move(folder), std::move(split.name), std::nullopt};
            return entry.error();
        }
        if (!S_ISLNK(entry->info.st_mode)) return WriteTarget{std::move(folder), std::move(split.name), entry->info};
        auto text = followedText(folder.get(), *entry, links);
        if (!text) return text.error();
        // A descriptor's link in /proc that names no path ("pipe:[…]"): only the kernel can follow it.
        if (!text->starts_with('/') && onProcFs(folder.get()))
            return WriteTarget{std::move(folder), std::move(split.name), entry->info};
        Split next = splitPath(*text);
        if (namesAFolder(next.name)) return failure(WriteError::badTarget, EISDIR);
        // Relative to the folder the link sits in; an absolute one from the root.
        auto nextFolder = openFolder(folder.get(), next.folder, links);
        if (!nextFolder) return nextFolder.error();
        folder = std::move(*nextFolder);
        split.name = std::move(next.name);
    }
}

bool isFileFound(const std::string& path, const WriteTarget& target) {
    if (!target.file) return false;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // A path longer than the kernel takes at once, opened folder by folder.
        const FileDescriptor file(errno == ENAMETOOLONG ? openLongPath(AT_FDCWD, path, O_PATH | O_CLOEXEC) : -1);
        if (file.get() < 0 || ::fstat(file.get(), &info) != 0) return false;
    }
    return info.st_dev == target.file->st_dev && info.st_ino == target.file->st_ino;
}

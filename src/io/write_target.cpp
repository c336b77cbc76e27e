#include "io/write_target.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <cerrno>
#include <utility>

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

std::optional<std::string> linkText(int folder, const std::string& name, const struct stat& link) {
    // st_size may be 0 (some file systems) or out of date: grow until the text fits.
    std::string text(link.st_size > 0 ? static_cast<std::size_t>(link.st_size) + 1 : 256, '\0');
    for (;;) {
        const ssize_t got = ::readlinkat(folder, name.c_str(), text.data(), text.size());
        if (got < 0) return std::nullopt;
        if (static_cast<std::size_t>(got) < text.size()) {
            text.resize(static_cast<std::size_t>(got));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

}  // namespace

Result<WriteTarget, WriteError> findWriteTarget(const std::string& path) {
    if (path.empty()) return failure(WriteError::badTarget, ENOENT);
    Split split = splitPath(path);
    if (namesAFolder(split.name)) return failure(WriteError::badTarget, EISDIR);
    FileDescriptor folder(::open(split.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return failure(WriteError::badTarget, errno);

    for (int links = 0;; ++links) {
        struct stat info {};
        if (::fstatat(folder.get(), split.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) return WriteTarget{std::move(folder), std::move(split.name), std::nullopt};
            return failure(WriteError::badTarget, errno);
        }
        if (!S_ISLNK(info.st_mode)) return WriteTarget{std::move(folder), std::move(split.name), info};
        if (links == kMaxLinks) return failure(WriteError::badTarget, ELOOP);
        if (!followable(info, folder.get())) return failure(WriteError::untrustedLink, EACCES);

        const auto text = linkText(folder.get(), split.name, info);
        if (!text) return failure(WriteError::badTarget, errno);
        if (text->empty()) return failure(WriteError::badTarget, ENOENT);
        // A descriptor's link in /proc that names no path ("pipe:[…]"): only the kernel can follow it.
        if (!text->starts_with('/') && onProcFs(folder.get()))
            return WriteTarget{std::move(folder), std::move(split.name), info};
        Split next = splitPath(*text);
        if (namesAFolder(next.name)) return failure(WriteError::badTarget, EISDIR);
        // Relative to the folder the link sits in; an absolute one from the root.
        FileDescriptor nextFolder(::openat(folder.get(), next.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (nextFolder.get() < 0) return failure(WriteError::badTarget, errno);
        folder = std::move(nextFolder);
        split.name = std::move(next.name);
    }
}

/*
 * Sorts an export path by its text first ("-" and descriptor names), then by stat. A path naming
 * the file standard output already points at is written through descriptor 1; a path stat fails
 * on, a regular file or a folder is replaced; anything else is written in place.
 */
#include "cli/export_target.h"

#include <sys/stat.h>
#include <unistd.h>
#include <charconv>

namespace {

// The descriptor a /dev/fd/N or /proc/self/fd/N path (or /dev/stdout, /dev/stderr) names.
int namedDescriptor(std::string_view path) {
    if (path == "/dev/stdout") return STDOUT_FILENO;
    if (path == "/dev/stderr") return STDERR_FILENO;
    for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
        // A bare folder prefix with no number after it is skipped rather than parsed.
        if (!path.starts_with(folder) || path.size() == folder.size()) continue;
        const std::string_view number = path.substr(folder.size());
        int fd = -1;
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), fd);
        // The whole remainder must be digits: "/dev/fd/3x" does not count as descriptor 3.
        if (ec == std::errc() && end == number.data() + number.size()) return fd;
    }
    return -1;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

ExportTarget exportTargetOf(const std::string& path) {
    if (path == "-") return {ExportTarget::Kind::standardOutput};
    if (const int fd = namedDescriptor(path); fd >= 0)
        return fd == STDOUT_FILENO ? ExportTarget{ExportTarget::Kind::standardOutput}
                                   : ExportTarget{ExportTarget::Kind::descriptor, fd};
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0) return {ExportTarget::Kind::file};
    struct stat output {};
    // Device and inode together catch another name for standard output's file, such as the target
    // of a shell redirect given again by path.
    if (::fstat(STDOUT_FILENO, &output) == 0 && sameFile(target, output)) return {ExportTarget::Kind::standardOutput};
    if (S_ISREG(target.st_mode) || S_ISDIR(target.st_mode)) return {ExportTarget::Kind::file};
    return {ExportTarget::Kind::inPlace};
}

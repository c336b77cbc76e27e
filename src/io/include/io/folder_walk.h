#pragma once

// The depth-first search for torrent files below a folder, shared by the desktop batch
// conversion and the command line. Within a folder its torrent files come first, then its
// sub-folders, each walked to its end; both in name order (see nameOrderLess).

#include "io/file_read.h"

#include <memory>
#include <string>
#include <string_view>

// A folder the walk opened, held open for as long as the walk or work on its files needs it.
class OpenFolder {
public:
    explicit OpenFolder(int fd) : fd_(fd) {}
    ~OpenFolder();
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// A directory entry whose name matches "*.torrent" and that is not a folder (after following links).
struct FoundFile {
    enum class Kind {
        regular,
        notRegular,   // a FIFO, a device, a socket: never opened
        unreachable,  // could not be looked at (a broken link, no permission): `error` says why
    };
    std::string path;  // the folder's path and the name, for messages and output
    std::string name;  // within `folder`
    std::shared_ptr<const OpenFolder> folder;
    Kind kind = Kind::regular;
    int error = 0;
    bool link = false;  // listed as a symbolic link (or of a type the listing did not give)

    // Where to read it: by its name within the folder, whatever the length of its path. A name
    // listed as a file of its own is not followed should a link take its place.
    FileLocation location() const { return {name, folder->fd(), -1, !link}; }
};

class FolderVisitor {
public:
    virtual ~FolderVisitor() = default;
    // Asked at the start of every folder and before every file; true ends the walk there.
    // The desktop keeps its window alive here.
    virtual bool shouldStop() = 0;
    // A folder's walk begins; the path ends in '/'.
    virtual void enterFolder(const std::string& folder) = 0;
    virtual void torrentFile(const FoundFile& file) = 0;
    // The folder entered last could not be listed; it contributes nothing and the walk goes on.
    virtual void unreadableFolder(const std::string& folder, int error) = 0;
};

// Walks `root` and everything below it, through folder descriptors, so that no path is too long
// or too deep to reach; only the few deepest folders of the way down are held open, the others are
// opened again when the walk comes back to them. Entries are classified through symbolic links (a
// link to a folder is a folder); folders whose names begin with "." are left out with all they hold,
// and a folder reached a second time (a link cycle) is not entered again. False when the visitor
// stopped the walk.
bool walkFolder(const std::string& root, FolderVisitor& visitor);

// The folder path with '/' appended unless it already ends in one ("/" stays "/").
std::string folderPathWithSlash(std::string folder);
// Whether the path names a folder (after following links), whatever the path's length.
bool isFolder(const std::string& path);
// Name order: ASCII letters compared without case, ties broken by the raw bytes.
bool nameOrderLess(std::string_view a, std::string_view b);
// Whether a name matches "*.torrent", the extension in any letter case.
bool isTorrentFileName(std::string_view name);

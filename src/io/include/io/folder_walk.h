#pragma once

// The depth-first search for torrent files below a folder, shared by the desktop batch
// conversion and the command line. Within a folder its torrent files come first, then its
// sub-folders, each walked to its end; both in name order (see nameOrderLess).

#include <string>
#include <string_view>

class FolderVisitor {
public:
    virtual ~FolderVisitor() = default;
    // Asked at the start of every folder and before every file; true ends the walk there.
    // The desktop keeps its window alive here.
    virtual bool shouldStop() = 0;
    // A folder's walk begins; the path ends in '/'.
    virtual void enterFolder(const std::string& folder) = 0;
    virtual void torrentFile(const std::string& path) = 0;
    // The folder entered last could not be listed; it contributes nothing and the walk goes on.
    virtual void unreadableFolder(const std::string& folder, int error) = 0;
};

// Walks `root` and everything below it. Entries are classified through symbolic links (a link
// to a folder is a folder, a broken link is a file); folders whose names begin with "." are
// left out with all they hold, and a folder reached a second time (a link cycle) is not
// entered again. False when the visitor stopped the walk.
bool walkFolder(const std::string& root, FolderVisitor& visitor);

// The folder path with '/' appended unless it already ends in one ("/" stays "/").
std::string folderPathWithSlash(std::string folder);
// Name order: ASCII letters compared without case, ties broken by the raw bytes.
bool nameOrderLess(std::string_view a, std::string_view b);
// Whether a name matches "*.torrent", the extension in any letter case.
bool isTorrentFileName(std::string_view name);

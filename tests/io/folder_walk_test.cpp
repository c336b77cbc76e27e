/*
 * Tests for walkFolder, which walks a folder tree and reports to a FolderVisitor: enterFolder for
 * each folder, torrentFile for each file whose name ends in ".torrent" in any case,
 * unreadableFolder for each folder it cannot list, and shouldStop checks that end the walk early,
 * with walkFolder then returning false. RecordingVisitor logs every call as a string with the root
 * shown as "R/", so the whole order of a walk can be compared at once. The tests cover order, dot
 * folders, links and loops, folders that vanish or are locked, stopping, very deep trees, paths
 * longer than one system call takes, files that are not regular, and reading a found file through
 * its held folder. The helpers nameOrderLess, isTorrentFileName and folderPathWithSlash are
 * checked on their own at the end.
 */
#include "io/folder_walk.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::torrentBytes;
using Calls = std::vector<std::string>;

// Logs the walk with the root's path shown as "R/"; "?" marks a stop check.
class RecordingVisitor final : public FolderVisitor {
public:
    // The root is kept with one trailing slash so relative() can strip it as a prefix. For
    // example, with "/tmp/x/" kept, "/tmp/x/A/y.torrent" is shown as "R/A/y.torrent".
    explicit RecordingVisitor(const fs::path& root) : root_(folderPathWithSlash(root.string())) {}

    Calls calls;
    std::vector<FoundFile> files;  // as handed over, with their folders held open
    // checks_ is incremented before the comparison, so the first check counts as 1 and the value 0
    // never matches.
    int stopAtCheck = 0;           // the numbered stop check (1 = first) answers true; 0 = never
    std::function<void(const std::string& relative)> onFile;

    // Each check is logged as "?", so stop tests can cut the log exactly at the check that
    // answered true.
    bool shouldStop() override {
        calls.push_back("?");
        return ++checks_ == stopAtCheck;
    }
    void enterFolder(const std::string& folder) override { calls.push_back("enter " + relative(folder)); }
    void torrentFile(const FoundFile& file) override {
        // The kind decides the log text; an unreachable file also carries the errno its lookup
        // failed with.
        switch (file.kind) {
        case FoundFile::Kind::regular:
            calls.push_back("file " + relative(file.path));
            break;
        case FoundFile::Kind::notRegular:
            calls.push_back("not regular " + relative(file.path));
            break;
        case FoundFile::Kind::unreachable:
            calls.push_back("unreachable " + relative(file.path) + " " + std::to_string(file.error));
            break;
        }
        files.push_back(file);
        // onFile lets a test change the tree in the middle of a walk, right after a given file is
        // handed over.
        if (onFile) onFile(relative(file.path));
    }
    void unreadableFolder(const std::string& folder, int error) override {
        calls.push_back("unreadable " + relative(folder) + " " + std::to_string(error));
    }

    // The calls without the stop checks.
    Calls visits() const {
        Calls result;
        for (const std::string& call : calls)
            if (call != "?") result.push_back(call);
        return result;
    }

private:
    std::string relative(const std::string& path) const {
        // Paths outside the root, such as a link's own target, are shown unchanged.
        return path.compare(0, root_.size(), root_) == 0 ? "R/" + path.substr(root_.size()) : path;
    }

    std::string root_;
    int checks_ = 0;
};

Calls walk(const fs::path& root, RecordingVisitor& visitor, bool expectFinished = true) {
    // Checks walkFolder's result against expectFinished, which is true unless a stop is expected,
    // and returns only the visits, without the stop checks.
    EXPECT_EQ(walkFolder(root.string(), visitor), expectFinished);
    return visitor.visits();
}

void writeTorrents(const TempDir& dir, const std::vector<std::string>& files) {
    for (const std::string& file : files) dir.write(file, torrentBytes("t"));
}

TEST(FolderWalk, FilesThenFoldersEachInNameOrderIgnoringCase) {
    TempDir dir;
    // Files that do not end in ".torrent" are never reported; "x.torrent.bak" and "torrent" show
    // that the name must end in the extension itself.
    writeTorrents(dir, {"b.torrent", "A.torrent", "a.torrent", "C.TORRENT", ".torrent", "notes.txt", "torrent",
                        "x.torrent.bak", "c/w.Torrent", "A/y.torrent", "A/deep/z.torrent"});
    fs::create_directory(dir.path() / "b");
    RecordingVisitor visitor(dir.path());
    // Files come before subfolders. ".torrent" sorts first because '.' is below every letter, and
    // "A.torrent" comes before "a.torrent" because case is ignored and the tie is broken by bytes.
    // The empty folder b is still entered.
    EXPECT_EQ(walk(dir.path(), visitor),
              (Calls{"enter R/", "file R/.torrent", "file R/A.torrent", "file R/a.torrent", "file R/b.torrent",
                     "file R/C.TORRENT", "enter R/A/", "file R/A/y.torrent", "enter R/A/deep/",
                     "file R/A/deep/z.torrent", "enter R/b/", "enter R/c/", "file R/c/w.Torrent"}));
}

TEST(FolderWalk, DotFoldersAreLeftOutAtAnyDepthButDotFilesAreNot) {
    TempDir dir;
    writeTorrents(dir, {".cache/a.torrent", "sub/.git/objects/b.torrent", "sub/.hidden.torrent",
                        ".dir.torrent/c.torrent", "x.torrent/inner.torrent"});
    RecordingVisitor visitor(dir.path());
    // Folders starting with a dot are skipped at every depth, even one named ".dir.torrent".
    // x.torrent is a folder, so it is entered and never reported as a file.
    EXPECT_EQ(walk(dir.path(), visitor), (Calls{"enter R/", "enter R/sub/", "file R/sub/.hidden.torrent",
                                                "enter R/x.torrent/", "file R/x.torrent/inner.torrent"}));
}

TEST(FolderWalk, FollowsLinksButEntersNoFolderTwice) {
    TempDir dir, outside;
    writeTorrents(dir, {"real/a.torrent"});
    writeTorrents(outside, {"e.torrent"});
    const fs::path& root = dir.path();
    fs::create_directory_symlink(root, root / "loop1");                   // back to the root
    fs::create_directory_symlink("..", root / "real" / "up");             // back to the root again
    fs::create_directory_symlink("real", root / "samelink");              // a folder walked already
    fs::create_directory_symlink("real", root / "zdirlink.torrent");      // a folder, whatever its name
    fs::create_directory_symlink(outside.path(), root / "outside-link");  // walked like a folder
    fs::create_symlink("nowhere.torrent", root / "broken.torrent");       // cannot be reached
    fs::create_symlink("real/a.torrent", root / "linked.torrent");
    RecordingVisitor visitor(root);
    // loop1 and real/up lead back to the root, and samelink and zdirlink.torrent lead to real, so
    // none of them is entered again. outside-link is entered under its link name, since its target
    // was not walked before it. broken.torrent is reported as unreachable with ENOENT.
    EXPECT_EQ(walk(root, visitor), (Calls{"enter R/", "unreachable R/broken.torrent " + std::to_string(ENOENT),
                                          "file R/linked.torrent", "enter R/outside-link/",
                                          "file R/outside-link/e.torrent", "enter R/real/", "file R/real/a.torrent"}));
}

TEST(FolderWalk, UnreadableRootIsReportedAndContributesNothing) {
    TempDir dir;
    dir.write("file.torrent", torrentBytes("t"));
    RecordingVisitor missing(dir.path());
    // A root that is missing or is a regular file is still entered and then reported as
    // unreadable, and the walk counts as finished.
    EXPECT_EQ(walk(dir.path() / "missing", missing),
              (Calls{"enter R/missing/", "unreadable R/missing/ " + std::to_string(ENOENT)}));
    RecordingVisitor notAFolder(dir.path());
    EXPECT_EQ(walk(dir.path() / "file.torrent", notAFolder),
              (Calls{"enter R/file.torrent/", "unreadable R/file.torrent/ " + std::to_string(ENOTDIR)}));
}

TEST(FolderWalk, FolderThatVanishedBeforeItsTurnIsPassedOver) {
    TempDir dir;
    writeTorrents(dir, {"a/x.torrent", "b/y.torrent", "c/z.torrent"});
    RecordingVisitor visitor(dir.path());
    // b is removed after the root was listed but before b's turn, so b is reported as unreadable
    // with ENOENT and c is still walked.
    visitor.onFile = [&](const std::string& file) {
        if (file == "R/a/x.torrent") fs::remove_all(dir.path() / "b");
    };
    EXPECT_EQ(walk(dir.path(), visitor),
              (Calls{"enter R/", "enter R/a/", "file R/a/x.torrent", "enter R/b/",
                     "unreadable R/b/ " + std::to_string(ENOENT), "enter R/c/", "file R/c/z.torrent"}));
}

TEST(FolderWalk, FolderWithoutPermissionIsPassedOver) {
    TempDir dir;
    writeTorrents(dir, {"locked/x.torrent", "open/y.torrent"});
    fs::permissions(dir.path() / "locked", fs::perms::none);
    // If the locked folder can still be opened, as it can for root, the test has nothing to check
    // and is skipped.
    if (DIR* probe = ::opendir((dir.path() / "locked").c_str())) {
        ::closedir(probe);
        GTEST_SKIP() << "permissions are not enforced for this user (root)";
    }
    RecordingVisitor visitor(dir.path());
    EXPECT_EQ(walk(dir.path(), visitor),
              (Calls{"enter R/", "enter R/locked/", "unreadable R/locked/ " + std::to_string(EACCES), "enter R/open/",
                     "file R/open/y.torrent"}));
}

TEST(FolderWalk, StopsAtAnyCheckWithoutAnotherVisit) {
    TempDir dir;
    writeTorrents(dir, {"a.torrent", "b.torrent", "sub/c.torrent", "sub/deeper/d.torrent", "z/e.torrent"});
    RecordingVisitor full(dir.path());
    ASSERT_TRUE(walkFolder(dir.path().string(), full));
    // One check at the start of every folder and before every file: 4 folders, 5 files.
    int checks = 0;
    for (const std::string& call : full.calls) checks += call == "?";
    // The four folders are the root, sub, sub/deeper and z, and the five files are the torrents,
    // so 4 + 5 gives 9 checks.
    ASSERT_EQ(checks, 9);
    for (int stopAt = 1; stopAt <= checks; ++stopAt) {
        RecordingVisitor stopped(dir.path());
        stopped.stopAtCheck = stopAt;
        EXPECT_FALSE(walkFolder(dir.path().string(), stopped)) << stopAt;
        // Everything up to the stopping check, and nothing after it.
        auto end = full.calls.begin();
        // end moves past the stopAt-th "?", so the expected prefix ends with the check that
        // answered true. For stopAt = 1, the prefix ends at the first "?".
        for (int seen = 0; seen < stopAt; ++end) seen += *end == "?";
        // The stopped walk must log exactly that prefix: no enter, file or further check after the
        // stopping one.
        EXPECT_EQ(stopped.calls, Calls(full.calls.begin(), end)) << stopAt;
    }
}

TEST(FolderWalk, WalksTreesFifteenHundredLevelsDeep) {
    TempDir dir;
    constexpr int kDepth = 1500;
    std::vector<fs::path> levels;
    std::vector<std::string> shown;  // each level as the visitor shows it
    fs::path level = dir.path();
    std::string relative = "R/";
    for (int i = 0; i < kDepth; ++i) {
        levels.push_back(level /= "d");
        shown.push_back(relative += "d/");
        ASSERT_EQ(::mkdir(level.c_str(), 0700), 0) << i;
    }
    // levels[749] is the 750th level down; middle.torrent sits there.
    dir.write((fs::relative(levels[749], dir.path()) / "middle.torrent").string(), torrentBytes("t"));
    dir.write((fs::relative(levels.back(), dir.path()) / "bottom.torrent").string(), torrentBytes("t"));

    RecordingVisitor visitor(dir.path());
    const Calls calls = walk(dir.path(), visitor);
    // One enter for the root, one for each of the 1500 levels, and one for each of the two files.
    ASSERT_EQ(calls.size(), 1u + kDepth + 2u);
    // calls[0] is the root's enter, so the enter for levels[749] is calls[750], followed by its
    // file and then the next level's enter.
    EXPECT_EQ(calls[750], "enter " + shown[749]);
    EXPECT_EQ(calls[751], "file " + shown[749] + "middle.torrent");
    EXPECT_EQ(calls[752], "enter " + shown[750]);
    EXPECT_EQ(calls.back(), "file " + shown.back() + "bottom.torrent");

    // Taken down from the bottom: a generic recursive removal holds a handle per level.
    fs::remove(levels[749] / "middle.torrent");
    fs::remove(levels.back() / "bottom.torrent");
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) fs::remove(*it);
}

// Files that are not regular (after following links) are handed over as such and never opened:
// a FIFO with a writer that sends nothing, or a terminal, would hold the reader for ever.
TEST(FolderWalk, FilesThatAreNotRegularAreNamedAsSuch) {
    TempDir dir;
    writeTorrents(dir, {"b.torrent"});
    // a.torrent is a FIFO and c.torrent a link to /dev/null; both are reported as not regular.
    // d.torrent links to a regular file and is reported as a file.
    ASSERT_EQ(::mkfifo((dir.path() / "a.torrent").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", dir.path() / "c.torrent");
    fs::create_symlink("b.torrent", dir.path() / "d.torrent");
    RecordingVisitor visitor(dir.path());
    EXPECT_EQ(walk(dir.path(), visitor), (Calls{"enter R/", "not regular R/a.torrent", "file R/b.torrent",
                                                "not regular R/c.torrent", "file R/d.torrent"}));
}

// Each file comes with its folder held open: it is read by its name within that folder, also
// after the walk has gone on (or the folder was renamed meanwhile).
TEST(FolderWalk, FilesAreReadRelativeToTheirHeldFolder) {
    TempDir dir;
    dir.write("sub/x.torrent", "content of x");
    RecordingVisitor visitor(dir.path());
    walk(dir.path(), visitor);
    ASSERT_EQ(visitor.files.size(), 1u);
    // The folder is renamed after the walk, so the read can only succeed through the held folder
    // and the file's own name in it.
    fs::rename(dir.path() / "sub", dir.path() / "moved");
    const auto bytes = readFileBytes(visitor.files[0].location(), 100, FileKinds::regular);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->view(), "content of x");
}

// Folders of long names down to a folder whose path is `length` bytes long, its slash included;
// made and taken down through descriptors, as no single path reaches the bottom.
class LongPath {
public:
    // Each level is made and opened through its parent's descriptor, so no path longer than one
    // name is ever passed to the kernel.
    LongPath(const fs::path& top, std::size_t length) : top_(top) {
        std::string path = folderPathWithSlash(top.string());
        int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
        while (path.size() < length) {
            const std::size_t left = length - path.size();
            // At most 200 bytes a name, and never a single byte left over for the next one.
            const std::size_t nameLength = left <= 201 ? left - 1 : left == 202 ? 199 : 200;
            names_.push_back(std::string(nameLength, 'n'));
            path += names_.back() + '/';
            EXPECT_EQ(::mkdirat(fd, names_.back().c_str(), 0700), 0);
            const int next = ::openat(fd, names_.back().c_str(), O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = next;
        }
        // The bottom stays open so the test can create files there through bottomFd().
        bottomFd_ = fd;
        path_ = path;
    }
    ~LongPath() {
        // Emptied from the bottom up, each level through its parent.
        removeContents(bottomFd_);
        ::close(bottomFd_);
        // The unsigned count runs from the deepest index down to 0, and each level is removed only
        // after everything below it.
        for (std::size_t depth = names_.size(); depth-- > 0;) {
            const int parent = openLevel(depth);
            ::unlinkat(parent, names_[depth].c_str(), AT_REMOVEDIR);
            ::close(parent);
        }
    }
    const std::string& path() const { return path_; }
    int bottomFd() const { return bottomFd_; }

private:
    // The folder holding the level `depth` (0: the top).
    int openLevel(std::size_t depth) const {
        // Walks down from the top by name until the folder that holds names_[depth] is open; depth
        // 0 gives the top itself.
        int fd = ::open(top_.c_str(), O_RDONLY | O_DIRECTORY);
        for (std::size_t i = 0; i < depth; ++i) {
            const int next = ::openat(fd, names_[i].c_str(), O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = next;
        }
        return fd;
    }
    static void removeContents(int fd) {
        // fdopendir takes ownership of the descriptor it is given and closedir closes it, so a
        // duplicate is passed and fd stays open for unlinkat.
        DIR* dir = ::fdopendir(::dup(fd));
        std::vector<std::pair<std::string, bool>> entries;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") entries.emplace_back(name, entry->d_type == DT_DIR);
        }
        ::closedir(dir);
        // Names are collected first and removed only after the listing is closed, so the folder is
        // not changed while it is being read. Only one level is removed, and a subfolder goes only
        // if it is already empty.
        for (const auto& [name, folder] : entries) ::unlinkat(fd, name.c_str(), folder ? AT_REMOVEDIR : 0);
    }

    fs::path top_;
    std::vector<std::string> names_;
    std::string path_;
    int bottomFd_ = -1;
};

TEST(FolderWalk, PathsOfAnyLengthAreWalked) {
    TempDir dir;
    writeTorrents(dir, {"z/z.torrent"});
    const LongPath deep(dir.path(), 3990);
    ASSERT_EQ(deep.path().size(), 3990u);
    // 3990 bytes of folders plus a 128-byte name is past the 4096 bytes of PATH_MAX on Linux.
    const std::string longFile = std::string(120, 'f') + ".torrent";  // 4118 bytes with its folder
    const std::string longFolder(120, 'y');                           // 4111 bytes
    for (const std::string& name : {std::string("a.torrent"), longFile}) {
        const int fd = ::openat(deep.bottomFd(), name.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        const std::string bytes = torrentBytes("t");
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }
    ASSERT_EQ(::mkdirat(deep.bottomFd(), longFolder.c_str(), 0700), 0);
    const int inner = ::openat(deep.bottomFd(), longFolder.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(::openat(inner, "in.torrent", O_WRONLY | O_CREAT, 0600));

    RecordingVisitor visitor(dir.path());
    const Calls calls = walk(dir.path(), visitor);
    const std::string shown = "R/" + deep.path().substr(dir.path().string().size() + 1);
    // The deep folders have names of 'n' characters, so they sort before z and their visits come
    // just before z's, at the very end of the log.
    const Calls tail(calls.end() - 7, calls.end());
    EXPECT_EQ(tail, (Calls{"enter " + shown, "file " + shown + "a.torrent", "file " + shown + longFile,
                           "enter " + shown + longFolder + "/", "file " + shown + longFolder + "/in.torrent",
                           "enter R/z/", "file R/z/z.torrent"}));
    // Every file found can be read, whatever the length of its path.
    for (const FoundFile& file : visitor.files)
        EXPECT_TRUE(readFileBytes(file.location(), 1000, FileKinds::regular)) << file.path;
    ::unlinkat(inner, "in.torrent", 0);
    ::close(inner);
}

TEST(NameOrder, IgnoresAsciiCaseAndBreaksTiesByBytes) {
    // The order is strict: the empty name first, then '.' below the letters, A before a as a tie
    // broken by bytes, and non-ASCII bytes after all ASCII. The double loop expects true exactly
    // when i < j, so no name is less than itself.
    const std::vector<std::string> sorted = {"",   ".z", "A",  "a",  "a.torrent", "AB",
                                             "ab", "b",  "Z_", "z_", "\xC3\xA9",  "\xE4\xB8\xAD"};
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        for (std::size_t j = 0; j < sorted.size(); ++j)
            EXPECT_EQ(nameOrderLess(sorted[i], sorted[j]), i < j) << sorted[i] << " vs " << sorted[j];
    }
}

TEST(TorrentFileName, MatchesTheExtensionInAnyCase) {
    // ".torrent" alone counts, and a non-ASCII base name is accepted as long as the name ends in
    // the extension in any case.
    for (const char* name : {"a.torrent", ".torrent", "A.TORRENT", "x.y.ToRrEnT", "中文.torrent"})
        EXPECT_TRUE(isTorrentFileName(name)) << name;
    for (const char* name : {"torrent", "a.torrent.bak", "a_torrent", "a.torren", "a.torrentx", ""})
        EXPECT_FALSE(isTorrentFileName(name)) << name;
}

TEST(FolderPath, GetsOneTrailingSlash) {
    // A path that already ends in a slash, "/" included, is returned unchanged rather than given a
    // second slash.
    EXPECT_EQ(folderPathWithSlash("/"), "/");
    EXPECT_EQ(folderPathWithSlash("/data"), "/data/");
    EXPECT_EQ(folderPathWithSlash("/data/"), "/data/");
}

}  // namespace

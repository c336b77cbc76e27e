/*
 * Tests for writeFileAtomically and AtomicFileWriter, which build new bytes in a temporary file in
 * the target's folder and put them in place on commit, so readers see the old bytes until then.
 * The tests check contents, mode bits and ownership after a replace, how symbolic links in the
 * target path are resolved, which targets are refused before any temporary file is made, and that
 * failures, signals, abandon and destruction leave only the original folder entries. The stat
 * helpers read mode and owner, and UmaskScope sets the process-wide umask for one case and
 * restores it. Signal and file-size-limit cases run in child processes through EXPECT_EXIT, so the
 * test runner itself is never killed or limited.
 */
#include "io/atomic_file_write.h"

#include "support/folder_listing.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using namespace testing_support;
using testing_support::readFile;
using testing_support::TempDir;
namespace fs = std::filesystem;

// Returns all of the permission bits, setuid, setgid and sticky included, of whatever the path
// leads to after links are followed. A failed stat is recorded as a test failure, and the zeroed
// struct then yields 0.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

// The defaulted == compares uid and gid together, so one EXPECT_EQ checks both and prints both on
// a mismatch.
struct Owner {
    uid_t uid;
    gid_t gid;
    bool operator==(const Owner&) const = default;
};

// Uses lstat, so a link's own owner would be reported rather than its target's; the tests call it
// only on regular files.
Owner ownerOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0);
    return {info.st_uid, info.st_gid};
}

// umask returns the previous mask, which is kept in old_ and put back by the destructor. Because
// the mask is process-wide, a case that skipped the restore would change the modes that every
// later test sees.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
    ~UmaskScope() { ::umask(old_); }

private:
    mode_t old_;
};

TEST(WriteFileAtomically, CreatesANewFileWithTheUmaskAppliedAndNothingElse) {
    TempDir dir;
    // From 0666, the mask 027 removes group write and every bit for others, which leaves the 0640
    // expected below.
    const UmaskScope mask(027);
    const fs::path target = dir.path() / "links.txt";
    // The contents hold a NUL, so the string is built with an explicit length of 5. A C-string
    // constructor would stop after "a".
    ASSERT_TRUE(writeFileAtomically(target.string(), std::string("a\0b\r\n", 5)));
    EXPECT_EQ(readFile(target), std::string("a\0b\r\n", 5));
    EXPECT_EQ(modeOf(target), 0640u);
    // A listing that holds only the target shows that no temporary file was left behind.
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"links.txt"}));
}

TEST(WriteFileAtomically, ReplacesAnExistingFileWholeAndKeepsItsMode) {
    TempDir dir;
    // The old contents are 5000 bytes and the new ones 7, so any tail of the old bytes would show
    // up if the file were only overwritten rather than replaced.
    const fs::path target = dir.write("links.txt", std::string(5000, 'o'));
    // 0604 cannot come from any usual umask, so finding it again after the write shows that the
    // mode was taken from the old file.
    ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
    ASSERT_TRUE(writeFileAtomically(target.string(), "short\r\n"));
    EXPECT_EQ(readFile(target), "short\r\n");
    EXPECT_EQ(modeOf(target), 0604u);
    // An empty string checks the zero-length case: the result must be an empty file, not a missing
    // one.
    ASSERT_TRUE(writeFileAtomically(target.string(), ""));
    EXPECT_EQ(readFile(target), "");
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"links.txt"}));
}

TEST(WriteFileAtomically, ReplacesTheFileASymbolicLinkNames) {
    TempDir dir;
    const fs::path target = dir.write("real.txt", "old");
    // The link's text is relative, so it is resolved against the folder the link sits in.
    fs::create_symlink("real.txt", dir.path() / "link.txt");
    ASSERT_TRUE(writeFileAtomically((dir.path() / "link.txt").string(), "new"));
    // The link must survive as a link: the bytes go to real.txt, and the name link.txt is never
    // replaced by a plain file.
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.txt"));
    EXPECT_EQ(readFile(target), "new");
}

TEST(AtomicFileWriter, NewFilesAreMadeByTheUmaskOrForTheOwnerAlone) {
    struct Case {
        NewFileAccess access;
        mode_t umask;
        mode_t expected;
    };
    // byUmask follows the mask: 0666 with mask 022 gives 0644, and with 077 gives 0600. ownerOnly
    // gives 0600 whatever group and other bits the mask leaves, but the mask can still take owner
    // bits away: 0277 removes owner write, leaving 0400.
    const Case cases[] = {
        {NewFileAccess::byUmask, 022, 0644},    {NewFileAccess::byUmask, 077, 0600},
        {NewFileAccess::ownerOnly, 022, 0600},  {NewFileAccess::ownerOnly, 0, 0600},
        {NewFileAccess::ownerOnly, 0277, 0400},
    };
    for (const Case& c : cases) {
        // The umask is printed in octal so a failing case reads the same as the table.
        SCOPED_TRACE(testing::Message() << std::oct << c.umask
                                        << (c.access == NewFileAccess::ownerOnly ? " owner only" : ""));
        TempDir dir;
        const UmaskScope mask(c.umask);
        const fs::path target = dir.path() / "links.txt";
        auto writer = AtomicFileWriter::open(target.string(), c.access);
        ASSERT_TRUE(writer);
        // A commit with no write before it creates an empty file; only its mode is checked here.
        ASSERT_TRUE(writer->commit());
        EXPECT_EQ(modeOf(target), c.expected);
    }
}

// Another user's file, as root replaces it: the user keeps the file, its group and its bits.
TEST(AtomicFileWriter, KeepsTheOwnerGroupAndModeOfTheFileItReplaces) {
    // Giving a file to another uid or gid with chown needs root, so the whole test is skipped for
    // other users.
    if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
    struct Case {
        Owner owner;
        mode_t mode;
    };
    // The cases cover another user and group, root as owner with another group, and the setgid bit
    // in 02750. Each must come back unchanged after the replace.
    const Case cases[] = {{{1234, 1234}, 0640}, {{0, 1234}, 0604}, {{1234, 0}, 02750}, {{1235, 1236}, 0400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.owner.uid << ":" << c.owner.gid << " " << std::oct << c.mode);
        TempDir dir;
        const fs::path target = dir.write("links.txt", "old");
        ASSERT_EQ(::chown(target.c_str(), c.owner.uid, c.owner.gid), 0);
        ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
        auto writer = AtomicFileWriter::open(target.string(), NewFileAccess::ownerOnly);
        ASSERT_TRUE(writer);
        // As root, handing the old owner and group to the replacement is expected to succeed, so
        // the writer reports 0 here.
        EXPECT_EQ(writer->ownerError(), 0);
        ASSERT_TRUE(writer->write("new"));
        ASSERT_TRUE(writer->commit());
        EXPECT_EQ(readFile(target), "new");
        EXPECT_EQ(ownerOf(target), c.owner);
        EXPECT_EQ(modeOf(target), c.mode);
    }
}

// A symbolic link as the last component is followed, relative to the folder it sits in, as open(2)
// follows it; a dangling one makes the file it names.
TEST(WriteFileAtomically, FollowsSymbolicLinksAsTheKernelDoes) {
    struct Case {
        const char* what;
        // The pairs are created in order, so a chain can name a link that is made later in the
        // same list.
        std::vector<std::pair<std::string, std::string>> links;  // where, what it says
        std::string written;                                     // the file that gets the bytes
    };
    // In the folder-link case, c is a link to b, so "../c/real.txt" reaches b/real.txt through a
    // folder link rather than through the last component.
    const Case cases[] = {
        {"into another folder", {{"a/links.txt", "../b/real.txt"}}, "b/real.txt"},
        {"a chain across folders", {{"a/links.txt", "../b/step"}, {"b/step", "real.txt"}}, "b/real.txt"},
        {"absolute", {{"a/links.txt", "{D}/b/real.txt"}}, "b/real.txt"},
        {"dangling", {{"a/links.txt", "../b/new.txt"}}, "b/new.txt"},
        {"through a folder link", {{"a/links.txt", "../c/real.txt"}, {"c", "b"}}, "b/real.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("b/real.txt", "old");
        fs::create_directory(dir.path() / "a");
        for (const auto& [where, text] : c.links) {
            std::string resolved = text;
            // substr(3) drops the "{D}" marker. For example, "{D}/b/real.txt" becomes the
            // temporary folder's absolute path followed by "/b/real.txt".
            if (resolved.starts_with("{D}")) resolved = dir.path().string() + resolved.substr(3);
            fs::create_symlink(resolved, dir.path() / where);
        }
        ASSERT_TRUE(writeFileAtomically((dir.path() / "a/links.txt").string(), "new"));
        EXPECT_EQ(readFile(dir.path() / c.written), "new");
        // Every link in the case must still be a link; only the file at the end of the chain gets
        // the new bytes.
        for (const auto& link : c.links) EXPECT_TRUE(fs::is_symlink(dir.path() / link.first)) << link.first;
        // The folder a holds only the link, so no temporary file was made or left next to the name
        // that was given.
        EXPECT_EQ(folderEntries(dir.path() / "a"), (std::set<std::string>{"links.txt"}));
    }
}

// What cannot be replaced whole, or must not be written at all, is refused before a temporary file
// is made, and nothing changes.
TEST(AtomicFileWriter, RefusesTargetsItMustNotReplace) {
    struct Case {
        const char* what;
        std::string script;  // run by sh in the folder, which holds mine.txt
        const char* target;
        bool needsRoot;
        // The refusal expected from open: severalLinks with EMLINK for a file with a second hard
        // link, untrustedLink with EACCES for a link owned by another user in a sticky folder, and
        // badTarget with the kernel's own error for loops, non-folders and folders.
        WriteError code;
        int error;
    };
    const Case cases[] = {
        {"a second hard link", "ln mine.txt links.txt", "links.txt", false, WriteError::severalLinks, EMLINK},
        {"a link to a file with a second hard link", "ln mine.txt other; ln -s mine.txt links.txt", "links.txt", false,
         WriteError::severalLinks, EMLINK},
        {"a link planted in a sticky folder by another user",
         "mkdir -m 1777 sticky; ln -s ../mine.txt sticky/links.txt; chown -h 1234 sticky/links.txt", "sticky/links.txt",
         true, WriteError::untrustedLink, EACCES},
        {"the same reached through a link of our own",
         "mkdir -m 1777 sticky; ln -s ../mine.txt sticky/planted; chown -h 1234 sticky/planted; "
         "ln -s sticky/planted links.txt",
         "links.txt", true, WriteError::untrustedLink, EACCES},
        // The kernel applies the rule to every link of a path, not only to the last one.
        {"a folder linked from a sticky folder by another user",
         "mkdir -m 1777 sticky; mkdir real; ln -s ../real sticky/dir; chown -h 1234 sticky/dir", "sticky/dir/links.txt",
         true, WriteError::untrustedLink, EACCES},
        {"the same reached through a folder link of our own",
         "mkdir -m 1777 sticky; mkdir real; ln -s ../real sticky/dir; chown -h 1234 sticky/dir; ln -s sticky/dir d",
         "d/../real/../sticky/dir/links.txt", true, WriteError::untrustedLink, EACCES},
        {"a loop of links", "ln -s loop links.txt; ln -s links.txt loop", "links.txt", false, WriteError::badTarget,
         ELOOP},
        {"a loop of folder links", "ln -s b a; ln -s a b", "a/links.txt", false, WriteError::badTarget, ELOOP},
        {"a link to a file where a folder should be", "ln -s mine.txt f", "f/links.txt", false, WriteError::badTarget,
         ENOTDIR},
        {"a link to a folder", "mkdir f; ln -s f links.txt", "links.txt", false, WriteError::badTarget, EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Root-only cases are passed over with continue rather than skipped, so the remaining
        // cases in the table still run.
        if (c.needsRoot && ::geteuid() != 0) continue;
        TempDir dir;
        dir.write("mine.txt", "mine");
        // The script runs through sh after a cd into the single-quoted temporary folder, so the
        // relative names in the table land there.
        ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && " + c.script).c_str()), 0);
        // The listing taken before open is compared afterwards, so a temporary file created and
        // then removed would still pass, but one left behind would not.
        const std::set<std::string> before = folderEntries(dir.path());
        const auto writer = AtomicFileWriter::open((dir.path() / c.target).string());
        ASSERT_FALSE(writer);
        EXPECT_EQ(writer.error().code, c.code);
        EXPECT_EQ(writer.error().systemError, c.error);
        EXPECT_EQ(readFile(dir.path() / "mine.txt"), "mine");
        EXPECT_EQ(folderEntries(dir.path()), before);
        // The sticky folder must still hold only its planted link, and the real folder must stay
        // empty, so nothing was created through the refused path either.
        if (fs::is_directory(dir.path() / "sticky")) {
            EXPECT_EQ(folderEntries(dir.path() / "sticky").size(), 1u);
        }
        if (fs::is_directory(dir.path() / "real")) {
            EXPECT_TRUE(fs::is_empty(dir.path() / "real"));
        }
    }
}

// Links of folders are followed one by one as the kernel follows them: "..", after a link, is the
// folder the link led to's parent; a link of our own in a sticky folder is followed; an absolute
// path works as a relative one does.
TEST(AtomicFileWriter, FollowsFolderLinksAsTheKernelDoes) {
    const struct {
        const char* what;
        std::string script;  // run by sh in the folder
        // Targets without "{D}" are taken relative to the folder; the absolute case checks that a
        // full path resolves the same way.
        std::string target;  // "{D}" stands for the folder
    } cases[] = {
        {"a chain of folder links", "mkdir -p real/sub; ln -s real/sub s; ln -s s t", "t/links.txt"},
        {"'..' after a link", "mkdir -p real/sub; ln -s real/sub s", "s/../sub/links.txt"},
        {"an absolute path through links", "mkdir -p real/sub; ln -s {D}/real s", "{D}/s/sub/links.txt"},
        {"our own link in a sticky folder", "mkdir -m 1777 sticky; mkdir -p real/sub; ln -s ../real/sub sticky/dir",
         "sticky/dir/links.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string folder = dir.path().string();
        // Replaces every "{D}" in a script or target with the folder's path, searching again from
        // the start after each replacement.
        const auto in = [&folder](std::string text) {
            for (auto at = text.find("{D}"); at != std::string::npos; at = text.find("{D}"))
                text.replace(at, 3, folder);
            return text;
        };
        ASSERT_EQ(std::system(("cd '" + folder + "' && " + in(c.script)).c_str()), 0);
        // Relative targets are joined to the folder, so every case is written through an absolute
        // path.
        const std::string target = c.target.starts_with("{D}") ? in(c.target) : folder + "/" + c.target;
        ASSERT_TRUE(writeFileAtomically(target, "links\r\n"));
        // Every case ends in real/sub. For "'..' after a link", s leads to real/sub, so s/.. is
        // real and s/../sub is real/sub, not a sub folder beside s.
        EXPECT_EQ(readFile(dir.path() / "real/sub/links.txt"), "links\r\n");
        EXPECT_EQ(folderEntries(dir.path() / "real/sub"), (std::set<std::string>{"links.txt"}));
    }
}

// The caller's check sees the file found, before a temporary file is made.
TEST(AtomicFileWriter, TheCallersCheckCanRefuseTheTarget) {
    TempDir dir;
    const fs::path target = dir.write("links.txt", "old");
    dir.write("other.txt", "other");
    ASSERT_EQ(::symlink("links.txt", (dir.path() / "link").c_str()), 0);
    std::string seen;
    // The check gets the target after the link is resolved: its name and, when the file exists,
    // its stat. Returning true refuses the target.
    const auto writer = AtomicFileWriter::open((dir.path() / "link").string(), NewFileAccess::byUmask,
                                               [&seen](const WriteTarget& found) {
                                                   seen = found.name;
                                                   // links.txt is a regular file, so this check returns
                                                   // true and open is refused.
                                                   return found.file && S_ISREG(found.file->st_mode);
                                               });
    ASSERT_FALSE(writer);
    EXPECT_EQ(writer.error().code, WriteError::refusedTarget);
    // The check saw "links.txt", the name the link led to, not "link".
    EXPECT_EQ(seen, "links.txt");
    EXPECT_EQ(readFile(target), "old");
    // The listing is unchanged from before the call: no temporary file was made for the refused
    // target.
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"link", "links.txt", "other.txt"}));

    // A check that lets the target pass changes nothing else.
    const auto accepted = AtomicFileWriter::open((dir.path() / "other.txt").string(), NewFileAccess::byUmask,
                                                 [](const WriteTarget&) { return false; });
    // A check that returns false lets open succeed.
    ASSERT_TRUE(accepted);
}

// A hard link made while the new text is written is found before the replacing: the two names keep
// the old bytes together, and the temporary file goes.
TEST(AtomicFileWriter, AHardLinkMadeBeforeTheCommitIsNotSplit) {
    TempDir dir;
    const fs::path target = dir.write("links.txt", "old");
    auto writer = AtomicFileWriter::open(target.string());
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->write("new"));
    // The second name is made after the new bytes are written but before commit, so only a check
    // done at commit time can find it.
    ASSERT_EQ(::link(target.c_str(), (dir.path() / "other").c_str()), 0);
    const auto committed = writer->commit();
    ASSERT_FALSE(committed);
    // Commit refuses rather than replace one name and leave the other on the old inode.
    EXPECT_EQ(committed.error().code, WriteError::severalLinks);
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(readFile(dir.path() / "other"), "old");
    // The temporary file is removed on this failure too: only the two names remain.
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"links.txt", "other"}));
}

// Runs in a child process: ends by `signal` while a temporary file is being written.
[[noreturn]] void signalledWhileWriting(const std::string& path, int signal) {
    auto writer = AtomicFileWriter::open(path);
    // Exit code 1 marks a failed open or write, so the test sees a normal exit rather than the
    // expected signal.
    if (!writer || !writer->write("new bytes")) std::_Exit(1);
    ::raise(signal);
    // Reached only if the signal did not end the process. _Exit skips atexit handlers and
    // destructors in the child.
    std::_Exit(2);
}

TEST(AtomicFileWriter, ASignalThatEndsTheProgramRemovesTheTemporaryFirst) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        const fs::path target = dir.write("links.txt", "old");
        // The child must die by the same signal it raised, so after the temporary file is removed
        // the signal still takes its usual effect.
        EXPECT_EXIT(signalledWhileWriting(target.string(), signal), testing::KilledBySignal(signal), "");
        EXPECT_EQ(readFile(target), "old");
        EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"links.txt"}));
    }
}

TEST(WriteFileAtomically, WorksWithAPathRelativeToTheCurrentFolder) {
    TempDir dir;
    const fs::path before = fs::current_path();
    // The current folder is process-wide, so it is changed only around the call.
    fs::current_path(dir.path());
    const bool written = writeFileAtomically("here.txt", "x").ok();
    // The folder is restored before any ASSERT, since a failing ASSERT returns at once and would
    // leave later tests running in the temporary folder.
    fs::current_path(before);
    ASSERT_TRUE(written);
    EXPECT_EQ(readFile(dir.path() / "here.txt"), "x");
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"here.txt"}));
}

TEST(WriteFileAtomically, FailsWithoutLeavingAnythingBehind) {
    TempDir dir;
    dir.write("plain", "keep me");
    fs::create_directory(dir.path() / "folder");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    const std::set<std::string> before = folderEntries(dir.path());
    struct Case {
        std::string path;
        int error;
    };
    const Case cases[] = {
        {"", ENOENT},
        {(dir.path() / "plain" / "links.txt").string(), ENOTDIR},
        {(dir.path() / "missing" / "links.txt").string(), ENOENT},
        {(dir.path() / "folder").string(), EISDIR},
        {(dir.path() / "fifo").string(), EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto written = writeFileAtomically(c.path, "bytes");
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().systemError, c.error);
    }
    // No case may leave a temporary file or change an existing entry.
    EXPECT_EQ(folderEntries(dir.path()), before);
    EXPECT_EQ(readFile(dir.path() / "plain"), "keep me");
    EXPECT_TRUE(fs::is_empty(dir.path() / "folder"));
}

// Runs in a child process: writes under a 100-byte file-size limit, exits 0 when that failed as it should.
[[noreturn]] void writePastFileSizeLimit(const std::string& path) {
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the child.
    std::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limits of 100 bytes, while 1000 bytes are written, so the write must fail
    // partway.
    const rlimit limit{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const auto written = writeFileAtomically(path, std::string(1000, 'n'));
    // Exit code 0 only when the write failed and reported EFBIG; any other outcome gives 1.
    std::_Exit(!written && written.error().systemError == EFBIG ? 0 : 1);
}

TEST(WriteFileAtomically, AFailedWriteKeepsTheOldFileByteForByte) {
    TempDir dir;
    const fs::path target = dir.write("links.txt", "old links\r\n");
    EXPECT_EXIT(writePastFileSizeLimit(target.string()), testing::ExitedWithCode(0), "");
    // The file-size limit applied only in the child, so the parent can still read and list the
    // folder.
    EXPECT_EQ(readFile(target), "old links\r\n");
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"links.txt"}));
}

// Runs in a child process: a SIGTERM handler of the program's own, installed before the writer,
// still runs after the temporary file is gone.
[[noreturn]] void signalledWithAHandlerOfItsOwn(const std::string& path) {
    struct sigaction own {};
    // Exit code 7 can come only from this handler, so ExitedWithCode(7) together with a folder
    // holding only the target shows that both the cleanup and this handler ran.
    own.sa_handler = [](int) { std::_Exit(7); };
    ::sigaction(SIGTERM, &own, nullptr);
    signalledWhileWriting(path, SIGTERM);
}

TEST(AtomicFileWriter, AnEarlierHandlerRunsAfterTheTemporaryIsRemoved) {
    TempDir dir;
    const fs::path target = dir.write("links.txt", "old");
    EXPECT_EXIT(signalledWithAHandlerOfItsOwn(target.string()), testing::ExitedWithCode(7), "");
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"links.txt"}));
}

TEST(AtomicFileWriter, WritesInPiecesAndShowsNothingBeforeTheCommit) {
    TempDir dir;
    const fs::path target = dir.write("links.txt", "old\r\n");
    auto writer = AtomicFileWriter::open(target.string());
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->write("first\r\n"));
    ASSERT_TRUE(writer->write("second\r\n"));
    EXPECT_EQ(readFile(target), "old\r\n");
    // Between writes, the temporary file sits in the same folder as the target.
    EXPECT_EQ(folderEntries(dir.path()).size(), 2u);  // the target and the temporary file
    ASSERT_TRUE(writer->commit());
    EXPECT_EQ(readFile(target), "first\r\nsecond\r\n");
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"links.txt"}));
    // After a successful commit the writer is finished, so a second commit reports failure and
    // changes nothing.
    EXPECT_FALSE(writer->commit());  // finished: a second commit changes nothing
    EXPECT_EQ(readFile(target), "first\r\nsecond\r\n");
}

TEST(AtomicFileWriter, AnAbandonedOrDestroyedWriterLeavesTheOldFileAlone) {
    TempDir dir;
    const fs::path target = dir.write("links.txt", "old\r\n");
    {
        auto writer = AtomicFileWriter::open(target.string());
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->write("new"));
        writer->abandon();
        // Once abandoned, the writer accepts no more writes.
        EXPECT_FALSE(writer->write("more"));
    }
    {
        auto writer = AtomicFileWriter::open(target.string());
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->write("new"));
        // The moved-to writer is destroyed at the end of this block without a commit, and the
        // target keeps its old bytes.
        AtomicFileWriter moved = std::move(*writer);  // the moved-from writer owns nothing
    }
    EXPECT_EQ(readFile(target), "old\r\n");
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"links.txt"}));
}

}  // namespace

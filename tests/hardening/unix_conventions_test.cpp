// The command line as Unix users and scripts expect it, through the real bt2magnet run by bash:
// failed writes to stdout, '-' for standard input and output, export targets that are standard
// output or not regular files, option syntax, walks at any depth and path length, files that are
// not regular, exact names in json and nothing raw on a terminal; exports that never replace a
// file with less than was asked for, keep what the file was, follow symbolic links only where the
// kernel would and leave no temporary file when a signal ends them. Each case is a bash script with
// its exact exit status, stdout and stderr.

#include "hardening/child_process.h"
#include "linkfile/link_file.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <string>

namespace {

using namespace hardening_testing;
using testing_support::kAbcdHash;
using testing_support::TempDir;
using testing_support::torrentBytes;

const std::string kLink = std::string("magnet:?xt=urn:btih:") + kAbcdHash;
const std::string kExport = kLink + "\r\n";  // the export of good.torrent

struct ScriptCase {
    const char* name;
    // Run by bash in the case's folder, which holds good.torrent; $B is the program.
    std::string script;
    int status;
    std::string out;
    std::string err;  // "{D}" stands for the case's folder
    // Gives files to other users (uid 1234 and 1235) or runs the program as one (setpriv).
    bool needsRoot = false;
};

void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.name; }

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class Script : public testing::TestWithParam<ScriptCase> {};

TEST_P(Script, GivesItsExactOutcome) {
    const ScriptCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0) GTEST_SKIP() << "files of other users need root";
    TempDir dir;
    dir.write("good.torrent", torrentBytes("abcd"));
    const std::string script = "cd '" + dir.path().string() + "' || exit 99\nB='" + BT2MAGNET_CLI + "'\n" + c.script;
    const ProgramRun run = runProgram({"/bin/bash", "-c", script});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, replaced(c.err, "{D}", dir.path().string()));
    // Trees deeper than any path the kernel takes cannot be removed by path.
    testing_support::removeContentsAtAnyDepth(dir.path());
}

std::string caseName(const testing::TestParamInfo<ScriptCase>& info) { return info.param.name; }

const std::string kSaved = "bt2magnet: saved 1 link to standard output\n";
const std::string kTryHelp = "Try 'bt2magnet --help' for more information.\n";

INSTANTIATE_TEST_SUITE_P(
    OutputErrors, Script,
    testing::Values(ScriptCase{"LinksToDevFull", "\"$B\" good.torrent >/dev/full", 1, "",
                               "bt2magnet: write error: No space left on device\n"},
                    ScriptCase{"JsonToDevFull", "\"$B\" --format json good.torrent good.torrent >/dev/full", 1, "",
                               "bt2magnet: write error: No space left on device\n"},
                    ScriptCase{"ClosedStdout", "\"$B\" good.torrent >&-", 1, "",
                               "bt2magnet: write error: Bad file descriptor\n"},
                    ScriptCase{"HelpToDevFull", "\"$B\" --help >/dev/full", 1, "",
                               "bt2magnet: write error: No space left on device\n"},
                    ScriptCase{"DecryptToDevFull",
                               "\"$B\" --export links.txt good.torrent 2>/dev/null\n"
                               "P=pw \"$B\" --decrypt links.txt --password-env P >/dev/full",
                               1, "", "bt2magnet: write error: No space left on device\n"},
                    ScriptCase{"ExportToStdoutOnDevFull", "\"$B\" --export - good.torrent >/dev/full", 1, "",
                               "bt2magnet: write error: No space left on device\n"},
                    // 20,000 records into `head -n 1`: the program ends by SIGPIPE, as `yes | head` does.
                    ScriptCase{"PipeClosedByHead",
                               "files=(); for i in $(seq 20000); do files+=(good.torrent); done\n"
                               "\"$B\" -j 1 \"${files[@]}\" | head -n 1; echo \"status ${PIPESTATUS[0]}\"",
                               0, kLink + "\nstatus 141\n", ""}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    Dash, Script,
    testing::Values(ScriptCase{"DashReadsATorrentFromStdin", "\"$B\" --format tsv - <good.torrent", 0,
                               "-\tabcd\t" + kLink + "\n", ""},
                    ScriptCase{"DashFromAPipeBetweenFiles",
                               "cat good.torrent | \"$B\" -j 2 good.torrent - good.torrent", 0,
                               kLink + "\n" + kLink + "\n" + kLink + "\n", ""},
                    ScriptCase{"DashFromADevice", "\"$B\" - </dev/zero", 1, "",
                               "bt2magnet: -: not a regular file\nbt2magnet: 1 of 1 input could not be converted\n"},
                    ScriptCase{"DashTwice", "\"$B\" - - <good.torrent", 2, "",
                               "bt2magnet: standard input ('-') can be read only once\n" + kTryHelp},
                    ScriptCase{"DashWithPasswordFileDash", "\"$B\" --export x --password-file - - <good.torrent", 2, "",
                               "bt2magnet: standard input ('-') can be read only once\n" + kTryHelp},
                    ScriptCase{"DecryptDash",
                               "P=pw \"$B\" --export links.txt --password-env P good.torrent 2>/dev/null\n"
                               "P=pw \"$B\" --decrypt - --password-env P <links.txt",
                               0, kExport, ""},
                    ScriptCase{"DecryptDashWithPasswordFileDash", "\"$B\" --decrypt - --password-file - </dev/null", 2,
                               "", "bt2magnet: standard input ('-') can be read only once\n" + kTryHelp},
                    ScriptCase{"PasswordFromAPipe",
                               "printf 'pw\\nrest' | \"$B\" --export links.txt --password-file - good.torrent\n"
                               "P=pw \"$B\" --decrypt links.txt --password-env P",
                               0, kExport, "bt2magnet: saved 1 link to links.txt (encrypted)\n"},
                    ScriptCase{"ExportDash",
                               "\"$B\" --export - good.torrent good.torrent >got\n"
                               "printf '%s\\r\\n%s\\r\\n' " +
                                   kLink + " " + kLink + " | cmp - got && echo same",
                               0, "same\n", "bt2magnet: saved 2 links to standard output\n"}),
    caseName);

// The names of a file list are converted as they come: the first link is out while the writer of
// the list still holds the rest back (`read -t` only keeps a broken program from hanging the test).
std::string listReadAsItComes(const char* jobs) {
    return std::string(
               "mkdir sub; cp good.torrent sub/x.torrent; mkfifo list out\n"
               "\"$B\" -j ") +
           jobs +
           " --format tsv --files-from list >out & pid=$!\n"
           "exec 4<out 3>list; echo good.torrent >&3\n"
           "IFS= read -r -t 60 first <&4 && echo \"before the next line: $first\"\n"
           "echo sub >&3; exec 3>&-; cat <&4; wait $pid; echo \"status $?\"";
}

const std::string kLongName(128 * 1024, 'x');

// --files-from and --files0-from: names as given, folders walked, the separators' odd cases.
INSTANTIATE_TEST_SUITE_P(
    FileLists, Script,
    testing::Values(
        ScriptCase{
            "ReadAsItComesOneJob", listReadAsItComes("1"), 0,
            "before the next line: good.torrent\tabcd\t" + kLink + "\nsub/x.torrent\tabcd\t" + kLink + "\nstatus 0\n",
            ""},
        ScriptCase{
            "ReadAsItComesTwoJobs", listReadAsItComes("2"), 0,
            "before the next line: good.torrent\tabcd\t" + kLink + "\nsub/x.torrent\tabcd\t" + kLink + "\nstatus 0\n",
            ""},
        // Relative names from the working folder, not the list's; CR LF lines, empty lines, no
        // line break at the end; a folder walked; '-' a file of that name.
        ScriptCase{"LinesAsGiven",
                   "mkdir lists sub; cp good.torrent sub/x.torrent; cp good.torrent ./-\n"
                   "printf 'good.torrent\\r\\n\\n\\nsub\\n-\\r\\n\\r\\n./good.torrent' >lists/l.txt\n"
                   "\"$B\" --format tsv --files-from lists/l.txt",
                   0,
                   "good.torrent\tabcd\t" + kLink + "\nsub/x.torrent\tabcd\t" + kLink + "\n-\tabcd\t" + kLink +
                       "\n./good.torrent\tabcd\t" + kLink + "\n",
                   ""},
        ScriptCase{"FindPrint0",
                   "mkdir -p t/a; cp good.torrent $'t/a/new\\nline.torrent'; cp good.torrent t/b.torrent\n"
                   "find t -name '*.torrent' -print0 | sort -z | \"$B\" --format tsv --files0-from=-",
                   0, "t/a/new\\nline.torrent\tabcd\t" + kLink + "\nt/b.torrent\tabcd\t" + kLink + "\n", ""},
        ScriptCase{"EmptyNameInANulList", "printf 'good.torrent\\0\\0good.torrent\\0' | \"$B\" --files0-from -", 1,
                   kLink + "\n" + kLink + "\n",
                   "bt2magnet: -:2: invalid zero-length file name\nbt2magnet: 1 of 3 inputs could not be converted\n"},
        ScriptCase{"NulByteInALine", "printf 'good.torrent\\nx\\0y\\ngood.torrent\\n' >l; \"$B\" --files-from l", 1,
                   kLink + "\n" + kLink + "\n",
                   "bt2magnet: l:2: holds a NUL byte (a NUL-separated list is read with --files0-from)\n"
                   "bt2magnet: 1 of 3 inputs could not be converted\n"},
        // 128 KiB are taken (and fail as the kernel says), one byte more is refused, and the list
        // goes on.
        ScriptCase{
            "NamesUpTo128KiB",
            "x=$(printf 'x%.0s' $(seq 131072)); printf '%s\\n%sx\\ngood.torrent\\n' $x $x | \"$B\" --files-from -", 1,
            kLink + "\n",
            "bt2magnet: " + kLongName +
                ": cannot open: File name too long\n"
                "bt2magnet: -:2: name too long (over 128 KiB)\n"
                "bt2magnet: 2 of 3 inputs could not be converted\n"},
        ScriptCase{"MissingList", "\"$B\" --files-from nowhere.txt", 1, "",
                   "bt2magnet: nowhere.txt: cannot read file list: No such file or directory\n"},
        ScriptCase{"FolderAsList", "mkdir d; \"$B\" --files0-from d", 1, "",
                   "bt2magnet: d: cannot read file list: Is a directory\n"},
        // A failed input keeps the export's old file, as on the command line.
        ScriptCase{"ListIntoAnExport",
                   "printf 'old\\r\\n' >links.txt; printf 'good.torrent\\nsingel.torrent\\n' >l\n"
                   "\"$B\" --export links.txt --files-from l; s=$?; cat links.txt; \"$B\" --export links.txt "
                   "--files-from <(echo good.torrent) && cat links.txt; exit $s",
                   1, "old\r\n" + kExport,
                   "bt2magnet: singel.torrent: cannot open: No such file or directory\n"
                   "bt2magnet: 1 of 2 inputs could not be converted\n"
                   "bt2magnet: nothing written to links.txt: 1 input could not be converted\n"
                   "bt2magnet: saved 1 link to links.txt\n"},
        ScriptCase{"ListBesidePaths", "echo good.torrent | \"$B\" --files-from - good.torrent", 2, "",
                   "bt2magnet: --files-from takes no PATH beside it\n" + kTryHelp},
        ScriptCase{"ListAndTorrentFromStdin", "\"$B\" --files0-from - - <good.torrent", 2, "",
                   "bt2magnet: standard input ('-') can be read only once\n" + kTryHelp},
        ScriptCase{"ListAndPasswordFromStdin", "\"$B\" --export x --password-file - --files-from - </dev/null", 2, "",
                   "bt2magnet: standard input ('-') can be read only once\n" + kTryHelp},
        ScriptCase{"TwoLists", "\"$B\" --files-from a --files0-from b", 2, "",
                   "bt2magnet: give one file list (--files-from or --files0-from)\n" + kTryHelp},
        ScriptCase{"ListWithDecrypt", "P=pw \"$B\" --decrypt x --password-env P --files-from l", 2, "",
                   "bt2magnet: --decrypt takes no other paths, no file list and no --export\n" + kTryHelp}),
    caseName);

// Password files are read to their first line and no further; what goes wrong is said.
INSTANTIATE_TEST_SUITE_P(
    Passwords, Script,
    testing::Values(
        ScriptCase{"PasswordFromAnEndlessPipe",
                   "\"$B\" --export links.txt --password-file <(yes pw) good.torrent &&\n"
                   "P=pw \"$B\" --decrypt links.txt --password-env P",
                   0, kExport, "bt2magnet: saved 1 link to links.txt (encrypted)\n"},
        // RC4 takes 256 bytes of a key: the line's length is all there is to see.
        ScriptCase{"PasswordLineOfOneMiB",
                   "head -c 1048576 /dev/zero | tr '\\0' x >long; printf '\\nrest\\n' >>long\n"
                   "\"$B\" --export links.txt --password-file long good.torrent || exit\n"
                   "{ printf x; cat long; } | \"$B\" --export links.txt --password-file - good.torrent",
                   2, "",
                   "bt2magnet: saved 1 link to links.txt (encrypted)\n"
                   "bt2magnet: cannot read password file -: its first line is over 1 MiB\n"},
        ScriptCase{"PasswordFileMissing", "\"$B\" --export x --password-file nowhere good.torrent", 2, "",
                   "bt2magnet: cannot read password file nowhere: No such file or directory\n"},
        ScriptCase{"PasswordFileAFolder", "mkdir d; \"$B\" --export x --password-file d good.torrent", 2, "",
                   "bt2magnet: cannot read password file d: Is a directory\n"},
        ScriptCase{"PasswordFileADevice", "\"$B\" --export x --password-file /dev/zero good.torrent", 2, "",
                   "bt2magnet: cannot read password file /dev/zero: not a regular file, pipe or terminal\n"},
        ScriptCase{"AskPasswordWithoutATerminal",
                   "setsid -w \"$B\" --export links.txt --ask-password good.torrent; s=$?; ls; exit $s", 2,
                   "good.torrent\n",
                   "bt2magnet: --ask-password needs a terminal: /dev/tty: No such device or address\n"},
        ScriptCase{"AskPasswordAndPasswordFile", "\"$B\" --export x --ask-password --password-file p good.torrent", 2,
                   "", "bt2magnet: give one of --ask-password, --password-file and --password-env\n" + kTryHelp},
        ScriptCase{"AskPasswordWithoutExport", "\"$B\" --ask-password good.torrent", 2, "",
                   "bt2magnet: --names, --ask-password, --password-file and --password-env need --export (or "
                   "--decrypt)\n" +
                       kTryHelp}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    ExportTargets, Script,
    testing::Values(
        ScriptCase{"DevStdoutIntoAPipe", "\"$B\" --export /dev/stdout good.torrent | cat", 0, kExport, kSaved},
        ScriptCase{"ProcSelfFdOneIntoAPipe", "\"$B\" --export /proc/self/fd/1 good.torrent | cat", 0, kExport, kSaved},
        // The log keeps its other lines: the export is appended through the descriptor, not renamed over it.
        ScriptCase{"DevStdoutAppendedToALog",
                   "echo before >log; \"$B\" --export /dev/stdout good.torrent >>log; echo after >>log; cat log", 0,
                   "before\n" + kExport + "after\n", kSaved},
        // The same file as stdout under its own name.
        ScriptCase{"StdoutsOwnFileByName", "echo before >log; \"$B\" --export log good.torrent >>log; cat log", 0,
                   "before\n" + kExport, kSaved},
        ScriptCase{"DevFdThree", "\"$B\" --export /dev/fd/3 good.torrent 3>copy; cat copy", 0, kExport,
                   "bt2magnet: saved 1 link to /dev/fd/3\n"},
        // Another process's descriptor, a pipe: its /proc link names no path, the kernel follows it.
        ScriptCase{"ProcPidFdOfAPipe",
                   "exec 3> >(cat); pid=$!\n"
                   "\"$B\" --export /proc/$$/fd/3 good.torrent 2>err; s=$?; exec 3>&-; wait $pid\n"
                   "sed \"s|/proc/$$/|/proc/PID/|\" err; exit $s",
                   0, kExport + "bt2magnet: saved 1 link to /proc/PID/fd/3\n", ""},
        ScriptCase{"FifoTarget",
                   "mkfifo f; cat f >got & \"$B\" --export f good.torrent; wait; cat got; test -p f && echo fifo", 0,
                   kExport + "fifo\n", "bt2magnet: saved 1 link to f\n"},
        ScriptCase{"DevNullTarget", "\"$B\" --export /dev/null good.torrent && test -c /dev/null && echo device", 0,
                   "device\n", "bt2magnet: saved 1 link to /dev/null\n"},
        ScriptCase{"DevFullTarget", "\"$B\" --export /dev/full good.torrent", 1, "",
                   "bt2magnet: cannot save /dev/full: No space left on device\n"}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    Options, Script,
    testing::Values(
        ScriptCase{"JobsAttached", "\"$B\" -j4 good.torrent", 0, kLink + "\n", ""},
        ScriptCase{"JobsSeparate", "\"$B\" -j 4 good.torrent", 0, kLink + "\n", ""},
        ScriptCase{"JobsLongWithEquals", "\"$B\" --jobs=4 good.torrent", 0, kLink + "\n", ""},
        ScriptCase{"JobsLongSeparate", "\"$B\" --jobs 4 good.torrent", 0, kLink + "\n", ""},
        ScriptCase{"OptionsAfterPaths", "\"$B\" good.torrent --format=named", 0, "[abcd]" + kLink + "\n", ""},
        ScriptCase{"DoubleDashEndsOptions", "cp good.torrent ./-j4; \"$B\" -- -j4", 0, kLink + "\n", ""},
        ScriptCase{"UnknownLongOption", "\"$B\" --bogus good.torrent", 2, "",
                   "bt2magnet: unknown option '--bogus'\n" + kTryHelp},
        ScriptCase{"UnknownShortOption", "\"$B\" -x good.torrent", 2, "",
                   "bt2magnet: unknown option '-x'\n" + kTryHelp},
        ScriptCase{"MissingValue", "\"$B\" good.torrent -j", 2, "", "bt2magnet: option -j needs a value\n" + kTryHelp},
        ScriptCase{"MissingLongValue", "\"$B\" good.torrent --format", 2, "",
                   "bt2magnet: option --format needs a value\n" + kTryHelp},
        ScriptCase{"ValueNotTaken", "\"$B\" --names=yes good.torrent", 2, "",
                   "bt2magnet: option --names takes no value\n" + kTryHelp},
        ScriptCase{"HelpHasTheExitStatusTable", "\"$B\" --help | sed -n '/^Exit status:/,/^  2/p'", 0,
                   "Exit status:\n"
                   "  0  every input was a readable torrent and all output was written\n"
                   "  1  some input was not a readable torrent or could not be reached (each one is named\n"
                   "     on stderr with the reason), or the output or the export could not be written\n"
                   "  2  usage error: unknown option, missing value, bad password setting, an export\n",
                   ""},
        ScriptCase{"PasswordWithALineBreak", "P=$'first\\nsecond' \"$B\" --export x --password-env P good.torrent; ls",
                   0, "good.torrent\n", "bt2magnet: password holds a line break\n"},
        ScriptCase{"PasswordWithACarriageReturn", "P=$'pw\\r' \"$B\" --export x --password-env P good.torrent", 2, "",
                   "bt2magnet: password holds a line break\n"}),
    caseName);

const std::string kSavedToLinks = "bt2magnet: saved 1 link to links.txt\n";
// Runs the program as uid and gid 1234, with no other groups, in the case's folder opened to all.
const std::string kAsUser1234 = "chmod 755 . && setpriv --reuid=1234 --regid=1234 --clear-groups ";
const std::string kWriteInPlaceHint =
    "; to write into the file itself, use '--export -' with standard output redirected to it\n";

// An export into a file is all or nothing: a failed input or nothing to convert leaves the old
// file as it was. A stream cannot take back what it was given: it gets what was converted.
INSTANTIATE_TEST_SUITE_P(
    NothingLessThanAsked, Script,
    testing::Values(ScriptCase{"TypoKeepsTheOldFile",
                               "printf 'old\\r\\n' >links.txt; cp links.txt before\n"
                               "\"$B\" --export links.txt good.torrent singel.torrent; s=$?\n"
                               "cmp links.txt before && echo same; ls -A; exit $s",
                               1, "same\nbefore\ngood.torrent\nlinks.txt\n",
                               "bt2magnet: singel.torrent: cannot open: No such file or directory\n"
                               "bt2magnet: 1 of 2 inputs could not be converted\n"
                               "bt2magnet: nothing written to links.txt: 1 input could not be converted\n"},
                    ScriptCase{"EmptyFolderKeepsTheOldFile",
                               "printf 'old\\r\\n' >links.txt; cp links.txt before; mkdir empty\n"
                               "\"$B\" --export links.txt empty; s=$?; cmp links.txt before && echo same; exit $s",
                               1, "same\n", "bt2magnet: nothing written to links.txt: no torrent was converted\n"},
                    // The failures come after more than 64 KiB of the export went into the temporary file.
                    ScriptCase{"FailuresAfterGoodOnesKeepTheOldFile",
                               "printf 'old\\r\\n' >links.txt; cp links.txt before; printf junk >z.torrent\n"
                               "files=(); for i in $(seq 3000); do files+=(good.torrent); done\n"
                               "\"$B\" --export links.txt \"${files[@]}\" z.torrent nowhere.torrent; s=$?\n"
                               "cmp links.txt before && echo same; ls -A; exit $s",
                               1, "same\nbefore\ngood.torrent\nlinks.txt\nz.torrent\n",
                               "bt2magnet: z.torrent: not bencoded\n"
                               "bt2magnet: nowhere.torrent: cannot open: No such file or directory\n"
                               "bt2magnet: 2 of 3002 inputs could not be converted\n"
                               "bt2magnet: nothing written to links.txt: 2 inputs could not be converted\n"},
                    ScriptCase{"NoNewFileOnATypo", "\"$B\" --export new.txt singel.torrent; s=$?; ls -A; exit $s", 1,
                               "good.torrent\n",
                               "bt2magnet: singel.torrent: cannot open: No such file or directory\n"
                               "bt2magnet: 1 of 1 input could not be converted\n"
                               "bt2magnet: nothing written to new.txt: 1 input could not be converted\n"},
                    ScriptCase{"NothingConvertedToStdout", "mkdir empty; \"$B\" --export - empty", 1, "",
                               "bt2magnet: nothing written to standard output: no torrent was converted\n"},
                    ScriptCase{"StdoutGetsWhatWasConverted", "\"$B\" --export - good.torrent singel.torrent", 1,
                               kExport,
                               "bt2magnet: singel.torrent: cannot open: No such file or directory\n" + kSaved +
                                   "bt2magnet: 1 of 2 inputs could not be converted\n"}),
    caseName);

// A replaced file keeps its permission bits, owner and group; a new encrypted one is its owner's
// alone; a file that cannot be replaced whole is refused with the way to write into it instead.
INSTANTIATE_TEST_SUITE_P(
    Replacing, Script,
    testing::Values(
        ScriptCase{"ModeAndOwnerKept",
                   "printf old >links.txt; chown 1234:1234 links.txt; chmod 0640 links.txt\n"
                   "\"$B\" --export links.txt good.torrent && stat -c '%a %u:%g' links.txt && cat links.txt",
                   0, "640 1234:1234\n" + kExport, kSavedToLinks, true},
        ScriptCase{"ModeKeptWhenEncrypting",
                   "printf old >links.txt; chmod 0604 links.txt\n"
                   "P=pw \"$B\" --export links.txt --password-env P good.torrent && stat -c %a links.txt",
                   0, "604\n", "bt2magnet: saved 1 link to links.txt (encrypted)\n"},
        ScriptCase{"NewEncryptedFileIsTheOwnersAlone",
                   "umask 022; P=pw \"$B\" --export new.txt --password-env P good.torrent && stat -c %a new.txt", 0,
                   "600\n", "bt2magnet: saved 1 link to new.txt (encrypted)\n"},
        ScriptCase{"NewPlainFileByTheUmask", "umask 027; \"$B\" --export new.txt good.torrent && stat -c %a new.txt", 0,
                   "640\n", "bt2magnet: saved 1 link to new.txt\n"},
        // Someone else's file in our folder: replaced, but only root could give it back to them.
        ScriptCase{"OwnerNotKeptWhenNotPermitted",
                   "mkdir mine; chown 1234:1234 mine; printf old >mine/links.txt; chown 1235:1235 mine/links.txt\n"
                   "chmod 0640 mine/links.txt\n" +
                       kAsUser1234 + "\"$B\" --export mine/links.txt good.torrent && stat -c '%a %u:%g' mine/links.txt",
                   0, "640 1234:1234\n",
                   "bt2magnet: mine/links.txt: owner not kept: Operation not permitted\n"
                   "bt2magnet: saved 1 link to mine/links.txt\n",
                   true},
        ScriptCase{"HardLinkedTargetRefused",
                   "printf old >links.txt; ln links.txt other\n"
                   "\"$B\" --export links.txt good.torrent; s=$?; cat links.txt other; echo; ls -A; exit $s",
                   1, "oldold\ngood.torrent\nlinks.txt\nother\n",
                   "bt2magnet: cannot save links.txt: the file has other hard links, which replacing it would split" +
                       kWriteInPlaceHint},
        ScriptCase{"HardLinkedTargetWrittenAsTheHintSays",
                   "printf old >links.txt; ln links.txt other\n"
                   "\"$B\" --export - good.torrent >links.txt && cmp links.txt other && cat other",
                   0, kExport, kSaved},
        // The file is ours to write, its folder is not.
        ScriptCase{
            "ReadOnlyFolderRefused",
            "mkdir ro; printf old >ro/links.txt; chown 1234:1234 ro/links.txt\n" + kAsUser1234 +
                "\"$B\" --export ro/links.txt good.torrent; s=$?; cat ro/links.txt; echo; ls -A ro\n" + kAsUser1234 +
                "sh -c '\"$0\" --export - good.torrent >ro/links.txt' \"$B\" && cat ro/links.txt\n"
                "exit $s",
            1, "old\nlinks.txt\n" + kExport,
            "bt2magnet: cannot save ro/links.txt: its folder is not writable" + kWriteInPlaceHint + kSaved, true}),
    caseName);

const std::string kRefused = "bt2magnet: refusing to write links over a torrent file: ";

// An export never writes over a torrent: not the mistyped `--export *.torrent`, not a file named
// *.torrent at all, not an input under another name, not a file that reads as one. Refused before
// anything is converted (a bad input would be named), status 2, every file as it was.
INSTANTIATE_TEST_SUITE_P(
    TorrentTargets, Script,
    testing::Values(
        ScriptCase{"GlobTypo",
                   "cp good.torrent a.torrent; cp good.torrent b.torrent; cp a.torrent before\n"
                   "\"$B\" --export *.torrent; s=$?; cmp a.torrent before && echo same; ls -A; exit $s",
                   2, "same\na.torrent\nb.torrent\nbefore\ngood.torrent\n", kRefused + "a.torrent\n"},
        ScriptCase{"TargetInTheWalkedFolder",
                   "mkdir dir; cp good.torrent dir/x.torrent\n"
                   "\"$B\" --export dir/x.torrent dir; s=$?; cmp dir/x.torrent good.torrent && echo same; ls -A dir\n"
                   "exit $s",
                   2, "same\nx.torrent\n", kRefused + "dir/x.torrent\n"},
        ScriptCase{"NewFileNamedTorrentInCapitals",
                   "printf junk >bad.dat; \"$B\" --export New.TORRENT bad.dat; s=$?; ls -A; exit $s", 2,
                   "bad.dat\ngood.torrent\n", kRefused + "New.TORRENT\n"},
        ScriptCase{"LinkLeadingToATorrentName",
                   "ln -s new.torrent links.txt; \"$B\" --export links.txt good.torrent; s=$?; ls -A; exit $s", 2,
                   "good.torrent\nlinks.txt\n", kRefused + "links.txt\n"},
        // Inputs that are no torrents: only their identity with the target refuses it.
        ScriptCase{"InputUnderAHardLink",
                   "printf junk >bad.dat; ln bad.dat links.txt\n"
                   "\"$B\" --export links.txt bad.dat; s=$?; cat links.txt; echo; ls -A; exit $s",
                   2, "junk\nbad.dat\ngood.torrent\nlinks.txt\n", kRefused + "links.txt\n"},
        ScriptCase{
            "InputUnderASymbolicLink",
            "mkdir sub; printf junk >bad.dat; ln -s bad.dat links.txt\n"
            "\"$B\" --export links.txt ./sub/../bad.dat; s=$?; cat bad.dat; echo; test -L links.txt && echo link\n"
            "exit $s",
            2, "junk\nlink\n", kRefused + "links.txt\n"},
        ScriptCase{"InputByAPathLongerThanTheKernelTakes",
                   "p=$(printf 'n%.0s' $(seq 200)); here=$PWD\n"
                   "for i in $(seq 22); do mkdir $p && cd $p || exit 1; done\n"
                   "printf junk >bad.dat; ln bad.dat \"$here/links.txt\"; cd \"$here\"\n"
                   "long=$here; for i in $(seq 22); do long=$long/$p; done\n"
                   "\"$B\" --export links.txt \"$long/bad.dat\"; s=$?; cat links.txt; echo; exit $s",
                   2, "junk\n", kRefused + "links.txt\n"},
        ScriptCase{"InputFromStdin",
                   "printf junk >in.dat; \"$B\" --export in.dat - <in.dat; s=$?; cat in.dat; echo; exit $s", 2,
                   "junk\n", kRefused + "in.dat\n"},
        ScriptCase{"TorrentNamedTxt",
                   "cp good.torrent x.txt; printf junk >bad.dat\n"
                   "\"$B\" --export x.txt bad.dat; s=$?; cmp x.txt good.torrent && echo same; exit $s",
                   2, "same\n", kRefused + "x.txt\n"},
        // Through a descriptor the shell opened without truncating it: the file is there as it was.
        ScriptCase{"StdoutAppendingToAnInput",
                   "cp good.torrent before; \"$B\" --export - good.torrent >>good.torrent; s=$?\n"
                   "cmp good.torrent before && echo same; exit $s",
                   2, "same\n", kRefused + "standard output\n"},
        ScriptCase{"TorrentNamedTargetThatIsStdout",
                   "cp good.torrent before; \"$B\" --export good.torrent good.torrent 1<>good.torrent; s=$?\n"
                   "cmp good.torrent before && echo same; exit $s",
                   2, "same\n", kRefused + "standard output\n"},
        ScriptCase{"DescriptorOnAnInput",
                   "cp good.torrent before; \"$B\" --export /dev/fd/3 good.torrent 3<>good.torrent; s=$?\n"
                   "cmp good.torrent before && echo same; exit $s",
                   2, "same\n", kRefused + "/dev/fd/3\n"},
        ScriptCase{"StdoutOnAnotherTorrent",
                   "cp good.torrent other.torrent; printf junk >bad.dat\n"
                   "\"$B\" --export - bad.dat 1<>other.torrent; s=$?; cmp good.torrent other.torrent && echo same\n"
                   "exit $s",
                   2, "same\n", kRefused + "standard output\n"},
        // Not refused: a link list, and standard output the shell opened on a file of any name.
        ScriptCase{"ALinkListIsReplaced",
                   "printf 'old\\r\\n' >links.txt; \"$B\" --export links.txt good.torrent && cat links.txt", 0, kExport,
                   kSavedToLinks},
        ScriptCase{"StdoutOnAFileNamedTorrent", "\"$B\" --export - good.torrent >out.torrent && cat out.torrent", 0,
                   kExport, kSaved}),
    caseName);

// The hard links are counted again just before the replacing: one made while the program waits
// for a FIFO to bring its torrent (the shell's open of the FIFO returns once the program reads it,
// its export open by then) is refused as one made before.
INSTANTIATE_TEST_SUITE_P(
    DuringTheRun, Script,
    testing::Values(ScriptCase{"HardLinkMadeDuringTheRunRefused",
                               "mkfifo slow.torrent; printf old >links.txt\n"
                               "\"$B\" --export links.txt good.torrent slow.torrent & pid=$!\n"
                               "exec 3>slow.torrent; ln links.txt other; cat good.torrent >&3; exec 3>&-\n"
                               "wait $pid; s=$?; cat links.txt other; echo; ls -A; exit $s",
                               1, "oldold\ngood.torrent\nlinks.txt\nother\nslow.torrent\n",
                               "bt2magnet: cannot save links.txt: the file has other hard links, which replacing it "
                               "would split" +
                                   kWriteInPlaceHint},
                    // Naming the failed input on a stderr nobody reads raises SIGPIPE, which removes
                    // the temporary file before it ends the program (128 + 13).
                    ScriptCase{"ClosedStderrPipeLeavesNoTemporary",
                               "mkfifo p; exec 5<>p 6>p 5>&-  # 6: a pipe that nobody reads any more\n"
                               "printf 'old\\r\\n' >links.txt; cp links.txt before\n"
                               "\"$B\" --export links.txt good.torrent singel.torrent 2>&6; echo \"status $?\"\n"
                               "cmp links.txt before && ls -A",
                               0, "status 141\nbefore\ngood.torrent\nlinks.txt\np\n", ""}),
    caseName);

// The last component is followed when it is a symbolic link, except where fs.protected_symlinks
// would stop the kernel: a link in a world-writable sticky folder that belongs neither to us nor
// to the folder's owner. Whatever that setting is on the machine.
const std::string kStickyWithPlantedLink =
    "mkdir -m 1777 sticky; printf secret >mine.txt; chmod 600 mine.txt; mkfifo fifo\n"
    "ln -s ../mine.txt sticky/links.txt; ln -s ../fifo sticky/f.txt; chown -h 1234:1234 sticky/links.txt "
    "sticky/f.txt\n";
const std::string kNotFollowed =
    ": a symbolic link in a world-writable sticky folder, owned by neither this user nor the folder's owner: "
    "not followed\n";

INSTANTIATE_TEST_SUITE_P(
    Symlinks, Script,
    testing::Values(
        ScriptCase{"PlantedLinkInAStickyFolderRefused",
                   kStickyWithPlantedLink +
                       "\"$B\" --export sticky/links.txt good.torrent; s=$?; cat mine.txt; echo; ls -A sticky; exit $s",
                   1, "secret\nf.txt\nlinks.txt\n", "bt2magnet: cannot save sticky/links.txt" + kNotFollowed, true},
        // Written in place, the FIFO would be opened, and wait for a reader: refused before that.
        ScriptCase{"PlantedLinkToAFifoRefused", kStickyWithPlantedLink + "\"$B\" --export sticky/f.txt good.torrent", 1,
                   "", "bt2magnet: cannot save sticky/f.txt" + kNotFollowed, true},
        ScriptCase{"OwnLinkInAStickyFolderFollowed",
                   kStickyWithPlantedLink +
                       "ln -s ../mine.txt sticky/own.txt\n"
                       "\"$B\" --export sticky/own.txt good.torrent && test -L sticky/own.txt && cat mine.txt",
                   0, kExport, "bt2magnet: saved 1 link to sticky/own.txt\n", true},
        ScriptCase{"LinkOfTheFoldersOwnerFollowed",
                   kStickyWithPlantedLink + "chown 1234 sticky\n"
                                            "\"$B\" --export sticky/links.txt good.torrent && cat mine.txt",
                   0, kExport, "bt2magnet: saved 1 link to sticky/links.txt\n", true},
        ScriptCase{"LinkInAFolderWithoutTheStickyBitFollowed",
                   kStickyWithPlantedLink + "chmod 0777 sticky\n"
                                            "\"$B\" --export sticky/links.txt good.torrent && cat mine.txt",
                   0, kExport, "bt2magnet: saved 1 link to sticky/links.txt\n", true},
        // The rule holds for every link of the path, as the kernel applies it, not for the last alone.
        ScriptCase{
            "PlantedFolderLinkInAStickyFolderRefused",
            "mkdir real; mkdir -m 1777 sticky; printf secret >real/links.txt; ln -s ../real sticky/dir\n"
            "chown -h 1234:1234 sticky/dir\n"
            "\"$B\" --export sticky/dir/links.txt good.torrent; s=$?; cat real/links.txt; echo; ls -A real; exit $s",
            1, "secret\nlinks.txt\n", "bt2magnet: cannot save sticky/dir/links.txt" + kNotFollowed, true},
        ScriptCase{"OwnFolderLinkInAStickyFolderFollowed",
                   "mkdir real; mkdir -m 1777 sticky; ln -s ../real sticky/dir\n"
                   "\"$B\" --export sticky/dir/links.txt good.torrent && cat real/links.txt",
                   0, kExport, "bt2magnet: saved 1 link to sticky/dir/links.txt\n", true},
        ScriptCase{
            "FolderLinksFollowed",
            "mkdir -p real/sub; ln -s real/sub s; ln -s s t\n"
            "\"$B\" --export t/../sub/links.txt good.torrent && \"$B\" --export \"$PWD/t/x.txt\" good.torrent &&\n"
            "cat real/sub/links.txt real/sub/x.txt",
            0, kExport + kExport,
            "bt2magnet: saved 1 link to t/../sub/links.txt\nbt2magnet: saved 1 link to {D}/t/x.txt\n"},
        ScriptCase{"LinkChainInAnotherFolderFollowed",
                   "mkdir a b; printf old >b/real.txt; ln -s ../b/step a/links.txt; ln -s real.txt b/step\n"
                   "\"$B\" --export a/links.txt good.torrent && ls -A a b && cat b/real.txt",
                   0, "a:\nlinks.txt\n\nb:\nreal.txt\nstep\n" + kExport, "bt2magnet: saved 1 link to a/links.txt\n"}),
    caseName);

// A signal that ends an export removes its temporary file, then ends the program as it would have
// (128 + the signal's number). The export has written over 100 KiB into its temporary and waits
// on a FIFO whose writer never writes; job control (set -m) keeps SIGINT from being ignored, as it
// is for background commands otherwise.
std::string signalledExport(const char* signal) {
    return std::string(
               "set -m\nmkfifo slow.torrent; exec 3<>slow.torrent; printf 'old\\r\\n' >links.txt; cp links.txt before\n"
               "files=(); for i in $(seq 3000); do files+=(good.torrent); done\n"
               "\"$B\" --export links.txt \"${files[@]}\" slow.torrent & pid=$!\n"
               "until find . -maxdepth 1 -name '.bt2magnet-save-*' -size +100k | grep -q .; do sleep 0.05; done\n"
               "kill -") +
           signal + " $pid; wait $pid 2>/dev/null; echo \"status $?\"; cmp links.txt before && ls -A";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, Script,
    testing::Values(
        ScriptCase{"SigtermLeavesNoTemporary", signalledExport("TERM"), 0,
                   "status 143\nbefore\ngood.torrent\nlinks.txt\nslow.torrent\n", ""},
        ScriptCase{"SigintLeavesNoTemporary", signalledExport("INT"), 0,
                   "status 130\nbefore\ngood.torrent\nlinks.txt\nslow.torrent\n", ""},
        ScriptCase{"SighupLeavesNoTemporary", signalledExport("HUP"), 0,
                   "status 129\nbefore\ngood.torrent\nlinks.txt\nslow.torrent\n", ""},
        // As under nohup: the export goes on and is saved once the FIFO brings its torrent.
        ScriptCase{
            "IgnoredSighupStaysIgnored",
            "trap '' HUP; mkfifo slow.torrent; exec 3<>slow.torrent\n"
            "\"$B\" --export links.txt good.torrent slow.torrent 3>&- & pid=$!\n"
            "until find . -maxdepth 1 -name '.bt2magnet-save-*' | grep -q .; do sleep 0.05; done\n"
            "kill -HUP $pid; cat good.torrent >&3; exec 3>&-; wait $pid; echo \"status $?\"; cat links.txt; ls -A",
            0, "status 0\n" + kExport + kExport + "good.torrent\nlinks.txt\nslow.torrent\n",
            "bt2magnet: saved 2 links to links.txt\n"}),
    caseName);

// Under a process limit no worker can be started (the user's one process is the program itself):
// the program converts on its own thread, says so once, and everything is converted. Root is not
// held by the limit, so the program runs as another user. (LeakSanitizer, in the sanitizer build,
// needs a thread of its own at the end, which the limit denies: leaks are looked for elsewhere.)
INSTANTIATE_TEST_SUITE_P(
    Threads, Script,
    testing::Values(ScriptCase{
        "NoThreadUnderAProcessLimit",
        "chmod 755 . && ASAN_OPTIONS=detect_leaks=0 setpriv --reuid=1236 --regid=1236 --clear-groups "
        "prlimit --nproc=1 \"$B\" -j 8 good.torrent good.torrent good.torrent",
        0, kLink + "\n" + kLink + "\n" + kLink + "\n",
        "bt2magnet: cannot start more threads (Resource temporarily unavailable): "
        "converting with 1 job instead of 8\n",
        true}),
    caseName);

// Walks: depth and path length without limit, a fixed number of descriptors, regular files only.
INSTANTIATE_TEST_SUITE_P(
    Walks, Script,
    testing::Values(
        ScriptCase{"TorrentAt4400BytesNamedAndWalked",
                   "p=$(printf 'n%.0s' $(seq 200)); here=$PWD\n"
                   "for i in $(seq 22); do mkdir $p && cd $p || exit 1; done; cat \"$here/good.torrent\" >x.torrent; "
                   "cd \"$here\"\n"
                   "long=$here; for i in $(seq 22); do long=$long/$p; done\n"
                   "test ${#long} -gt 4300 && echo long\n"
                   "\"$B\" -j 2 \"$long/x.torrent\" . | sort",
                   0, "long\n" + kLink + "\n" + kLink + "\n" + kLink + "\n", ""},
        ScriptCase{"DevicesAndFifosInAWalk",
                   "mkdir in; cp good.torrent in/b.torrent; ln -s /dev/ptmx in/a.torrent; mkfifo in/c.torrent\n"
                   "exec 3<>in/c.torrent  # a writer that never writes\n"
                   "ln -s /dev/zero in/d.torrent; ln -s nowhere in/e.torrent\n"
                   "\"$B\" in",
                   1, kLink + "\n",
                   "bt2magnet: in/a.torrent: not a regular file\n"
                   "bt2magnet: in/c.torrent: not a regular file\n"
                   "bt2magnet: in/d.torrent: not a regular file\n"
                   "bt2magnet: in/e.torrent: cannot open: No such file or directory\n"
                   "bt2magnet: 4 of 5 inputs could not be converted\n"},
        ScriptCase{"DevicesNamedOnTheCommandLine", "\"$B\" /dev/ptmx /dev/null good.torrent", 1, kLink + "\n",
                   "bt2magnet: /dev/ptmx: not a regular file\nbt2magnet: /dev/null: not a regular file\n"
                   "bt2magnet: 2 of 3 inputs could not be converted\n"},
        ScriptCase{"ProcessSubstitutionIsAPipe", "\"$B\" <(cat good.torrent)", 0, kLink + "\n", ""}),
    caseName);

// A name the walk listed as a regular file and that is then a link to a FIFO or a device is not a
// regular file, and what the link leads to is never opened (inotify counts the probe's opens).
// With one job the folder is listed before the run of files is read; the program reads slow.torrent
// first, and the link takes a.torrent's place while it waits for it.
TEST(SwappedAfterTheWalk, ALinkPutInPlaceIsNotFollowed) {
    for (const bool device : {false, true}) {
        SCOPED_TRACE(device ? "a device" : "a FIFO");
        if (device && ::geteuid() != 0) continue;
        TempDir dir;
        dir.write("good.torrent", torrentBytes("abcd"));
        dir.write("in/a.torrent", torrentBytes("abcd"));
        const std::string probe = (dir.path() / "probe").string();
        ASSERT_EQ(device ? ::mknod(probe.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) : ::mkfifo(probe.c_str(), 0600), 0);
        testing_support::OpenCounter counter(probe);
        ASSERT_TRUE(counter.watching());
        const std::string script =
            "cd \"$1\" && mkfifo slow.torrent || exit 99\n"
            "\"$0\" -j 1 slow.torrent in & pid=$!\n"
            "exec 3>slow.torrent; ln -sf ../probe in/a.torrent; cat good.torrent >&3; exec 3>&-\n"
            "wait $pid";
        const ProgramRun run = runProgram({"/bin/bash", "-c", script, BT2MAGNET_CLI, dir.path().string()});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, kLink + "\n");
        EXPECT_EQ(run.err,
                  "bt2magnet: in/a.torrent: not a regular file\nbt2magnet: 1 of 2 inputs could not be converted\n");
        EXPECT_EQ(counter.opens(), 0);
    }
}

// Names and paths reach stderr escaped; stdout formats keep their own escapes.
INSTANTIATE_TEST_SUITE_P(
    Terminal, Script,
    testing::Values(ScriptCase{"EscapeInAPathOnStderr",
                               "printf junk >$'\\e]0;pwned\\a\\x85\\xff.torrent'; \"$B\" *.torrent", 1, kLink + "\n",
                               "bt2magnet: \\x1b]0;pwned\\x07\\x85\\xff.torrent: not bencoded\n"
                               "bt2magnet: 1 of 2 inputs could not be converted\n"},
                    ScriptCase{"C1AndLineBreakInAPathOnStderr", "\"$B\" $'no\\nthere\\xc2\\x9b2J'", 1, "",
                               "bt2magnet: no\\x0athere\\xc2\\x9b2J: cannot open: No such file or directory\n"
                               "bt2magnet: 1 of 1 input could not be converted\n"}),
    caseName);

// json names files exactly: a GBK-named file and a real "你.torrent" differ in path_bytes, a
// Latin-1 name keeps its byte; every line parses, and path_bytes opens the file it names.
TEST(JsonNames, EveryLineParsesAndPathBytesOpensTheFile) {
    TempDir dir;
    dir.write("odd/\xC4\xE3.torrent", torrentBytes("\xC4\xE3"));  // 你 in GBK, name too
    dir.write("odd/你.torrent", torrentBytes("abcd"));
    dir.write("odd/caf\xE9.torrent", torrentBytes("abcd"));
    const std::string check =
        "import base64, hashlib, json, sys\n"
        "for line in sys.stdin.buffer.read().decode('utf-8').splitlines():\n"
        "    r = json.loads(line)\n"
        "    path = base64.b64decode(r['path_bytes'], validate=True) if 'path_bytes' in r else r['path'].encode()\n"
        "    name = base64.b64decode(r['name_bytes'], validate=True) if 'name_bytes' in r else r['name'].encode()\n"
        "    with open(path, 'rb') as f: data = f.read()\n"
        "    print(r['path'].split('/')[-1], 'path_bytes' in r, name.hex(), r['info_hash'], len(data))\n";
    const ProgramRun run =
        runProgram({"/bin/bash", "-c", std::string("\"$0\" --format json \"$1/odd\" | python3 -c \"$2\""),
                    BT2MAGNET_CLI, dir.path().string(), check});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::size_t size = torrentBytes("abcd").size();
    // In name order: C4 E3 (你 in GBK) before E4 BD A0 (你 in UTF-8). The GBK name's hash by Python's hashlib.
    EXPECT_EQ(run.out, "caf\xEF\xBF\xBD.torrent True 61626364 " + std::string(kAbcdHash) + " " + std::to_string(size) +
                           "\n你.torrent True c4e3 53e59a32420c5c9c9a9a2449db784183c7a3f55b " +
                           std::to_string(torrentBytes("\xC4\xE3").size()) + "\n你.torrent False 61626364 " +
                           kAbcdHash + " " + std::to_string(size) + "\n");
}

// 2,000 folders one in the other, the bottom's path about 4,000 bytes long, walked with no more
// than 256 descriptors allowed: the walk holds a fixed number of them, whatever the depth.
TEST(DeepWalk, TwoThousandLevelsUnderUlimit256) {
    TempDir dir;
    dir.write("good.torrent", torrentBytes("abcd"));
    const int bottom = testing_support::makeDeepFolders(dir.path(), "d", 2000);
    ASSERT_GE(bottom, 0);
    const int file = ::openat(bottom, "x.torrent", O_WRONLY | O_CREAT, 0600);
    const std::string bytes = torrentBytes("x");
    ASSERT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(file);
    ::close(bottom);
    for (const char* jobs : {"1", "2"}) {
        const ProgramRun run = runProgram({"/bin/bash", "-c", "ulimit -n 256 && exec \"$0\" -j \"$1\" \"$2\"",
                                           BT2MAGNET_CLI, jobs, dir.path().string()});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, kLink + "\nmagnet:?xt=urn:btih:f8b4708cabcee64324dbff222c0aeb9c5746cff7\n");
        EXPECT_EQ(run.err, "");
    }
    testing_support::removeContentsAtAnyDepth(dir.path());
}

// What a program writes to a pseudo-terminal, read until it ends, and its exit status.
ProgramRun runOnTerminal(const std::vector<std::string>& argv) {
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return {-1000, "", "forkpty failed"};
    if (pid == 0) {
        std::vector<char*> pointers;
        for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
        pointers.push_back(nullptr);
        ::alarm(kChildTimeLimitSeconds);
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
    ProgramRun run;
    char buffer[4096];
    for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;)
        run.out.append(buffer, static_cast<std::size_t>(got));
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return run;
}

// Decrypted text with ESC, BEL, a C1 control and DEL: shown as U+FFFD on a terminal, byte-exact
// when redirected; also when the C1 control's four GB18030 bytes are cut by the edge between two
// pieces that the program decrypts one after the other.
TEST(DecryptOnTerminal, ControlsAreReplacedThereAndKeptWhenRedirected) {
    // GB18030 text; 81 30 83 37 is U+009B, a C1 control.
    const std::string text =
        "tab\there\x1b]0;title\x07 \x81\x30\x83\x37"
        "2J del\x7f end\r\n";
    const std::string cutByAnEdge(kDecryptionPiece - text.find('\x81') - 2, 'x');
    for (const std::string& before : {std::string(), cutByAnEdge}) {
        SCOPED_TRACE(before.size());
        TempDir dir;
        const std::string linkFile = dir.write("links.txt", rc4Transform(before + text, "abcd")).string();
        ::setenv("P", "abcd", 1);

        const ProgramRun redirected = runProgram({BT2MAGNET_CLI, "--decrypt", linkFile, "--password-env", "P"});
        EXPECT_EQ(redirected.status, 0);
        EXPECT_EQ(redirected.out, before +
                                      "tab\there\x1b]0;title\x07 \xC2\x9B"
                                      "2J del\x7f end\r\n");

        const ProgramRun terminal = runOnTerminal({BT2MAGNET_CLI, "--decrypt", linkFile, "--password-env", "P"});
        EXPECT_EQ(terminal.status, 0);
        // The terminal turns the line feed into CR LF; the tab and the line end stay.
        EXPECT_EQ(terminal.out, before +
                                    "tab\there\xEF\xBF\xBD]0;title\xEF\xBF\xBD \xEF\xBF\xBD"
                                    "2J del\xEF\xBF\xBD end\r\r\n");
    }
}

}  // namespace

// Passwords typed on a terminal: the real program on a pseudo-terminal of its own (its controlling
// terminal, and its standard streams), driven as a user at the keyboard drives it. The prompts
// show, the typed password does not, an export asks twice, and the terminal's echo is back however
// the program ends: a signal while the prompt shows too.

#include "hardening/child_process.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace hardening_testing;
using testing_support::kAbcdHash;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::torrentBytes;

const std::string kLink = std::string("magnet:?xt=urn:btih:") + kAbcdHash;
const std::string kExport = kLink + "\r\n";

// The program on a new pseudo-terminal, started in `folder`. The test keeps the terminal's other
// end open, so that its settings can be looked at after the program has ended.
class TerminalSession {
public:
    TerminalSession(const std::vector<std::string>& argv, const std::string& folder) {
        if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
        pid_ = ::fork();
        if (pid_ != 0) return;
        ::setsid();
        ::ioctl(slave_, TIOCSCTTY, 0);
        for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(slave_, fd);
        ::close(master_);
        ::close(slave_);
        std::vector<char*> pointers;
        for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
        pointers.push_back(nullptr);
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        const rlimit noCore{0, 0};  // Ctrl+\ ends it without a core file
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::alarm(kChildTimeLimitSeconds);
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
    ~TerminalSession() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (const int fd : {master_, slave_}) {
            if (fd >= 0) ::close(fd);
        }
    }
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Reads what the program shows until `text` appears after what was waited for before. The
    // time limit only keeps a program that never shows it from hanging the test.
    bool waitFor(const std::string& text) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            if (const auto at = shown_.find(text, seen_); at != std::string::npos) {
                seen_ = at + text.size();
                return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) return false;
        }
    }
    void type(const std::string& keys) const {
        ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    // The exit status (minus the signal that ended the program); everything it showed is read.
    int end() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ended_ = true;
        while (readSome(0)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    bool echoing() const {
        termios settings{};
        return ::tcgetattr(slave_, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
    }
    const std::string& shown() const { return shown_; }

private:
    bool readSome(int waitMilliseconds) {
        pollfd ready{master_, POLLIN, 0};
        if (::poll(&ready, 1, waitMilliseconds) <= 0) return false;
        char buffer[4096];
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got <= 0) return false;
        shown_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    std::string shown_;
    std::size_t seen_ = 0;
};

struct Step {
    std::string awaited;  // shown by the program before the step is taken
    std::string keys;     // then typed
    int signal = 0;       // or sent
};

struct DialogueCase {
    const char* name;
    std::vector<std::string> args;  // after the program; the folder holds good.torrent, and
                                    // links.txt: the export of it under "s3cret"
    std::vector<Step> steps;
    int status;
    std::string shown;     // everything the terminal showed ("\n" comes out as "\r\n")
    std::string password;  // when set: links.txt is the export of good.torrent under it
};

void PrintTo(const DialogueCase& c, std::ostream* out) { *out << c.name; }

class Dialogue : public testing::TestWithParam<DialogueCase> {};

TEST_P(Dialogue, ShowsThePromptsNotThePasswordAndLeavesTheEchoOn) {
    const DialogueCase& c = GetParam();
    TempDir dir;
    dir.write("good.torrent", torrentBytes("abcd"));
    const std::string linkFile = dir.write("links.txt", rc4Transform(kExport, "s3cret")).string();
    std::vector<std::string> argv{BT2MAGNET_CLI};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    TerminalSession session(argv, dir.path().string());
    ASSERT_TRUE(session.started());
    for (const Step& step : c.steps) {
        ASSERT_TRUE(session.waitFor(step.awaited)) << "never shown: " << step.awaited << "\nshown: " << session.shown();
        EXPECT_FALSE(session.echoing()) << "echo on while asking";
        if (step.signal != 0)
            ::kill(session.pid(), step.signal);
        else
            session.type(step.keys);
    }
    EXPECT_EQ(session.end(), c.status);
    EXPECT_EQ(session.shown(), c.shown);
    EXPECT_TRUE(session.echoing()) << "echo left off";
    if (!c.password.empty()) {
        EXPECT_EQ(readFile(linkFile), rc4Transform(kExport, c.password));
    }
}

std::string caseName(const testing::TestParamInfo<DialogueCase>& info) { return info.param.name; }

const std::vector<std::string> kExportAsking = {"--export", "links.txt", "--ask-password", "good.torrent"};
const std::string kTwoPrompts = "Password: \r\nPassword again: \r\n";
const std::string kSaved = "bt2magnet: saved 1 link to links.txt (encrypted)\r\n";

INSTANTIATE_TEST_SUITE_P(
    Asking, Dialogue,
    testing::Values(DialogueCase{"ExportAsksTwice",
                                 kExportAsking,
                                 {{"Password: ", "new pw\n"}, {"Password again: ", "new pw\n"}},
                                 0,
                                 kTwoPrompts + kSaved,
                                 "new pw"},
                    DialogueCase{"AnswersThatDifferKeepTheOldFile",
                                 kExportAsking,
                                 {{"Password: ", "new pw\n"}, {"Password again: ", "new pW\n"}},
                                 2,
                                 kTwoPrompts + "bt2magnet: the passwords do not match\r\n",
                                 "s3cret"},
                    DialogueCase{"EmptyAnswerIsNotAskedAgain",
                                 kExportAsking,
                                 {{"Password: ", "\n"}},
                                 2,
                                 "Password: \r\nbt2magnet: the password is empty\r\n",
                                 "s3cret"},
                    DialogueCase{"EndOfInputIsAnEmptyAnswer",
                                 kExportAsking,
                                 {{"Password: ", "\x04"}},
                                 2,
                                 "Password: \r\nbt2magnet: the password is empty\r\n",
                                 "s3cret"},
                    // The terminal turns the text's line feed into CR LF.
                    DialogueCase{"DecryptAsksOnce",
                                 {"--decrypt", "links.txt", "--ask-password"},
                                 {{"Password: ", "s3cret\n"}},
                                 0,
                                 "Password: \r\n" + kLink + "\r\r\n",
                                 "s3cret"},
                    // A terminal as the password file is asked as --ask-password asks, not read with the echo on.
                    DialogueCase{"PasswordFileDashOnATerminal",
                                 {"--export", "links.txt", "--password-file", "-", "good.torrent"},
                                 {{"Password: ", "new pw\n"}, {"Password again: ", "new pw\n"}},
                                 0,
                                 kTwoPrompts + kSaved,
                                 "new pw"},
                    DialogueCase{"PasswordFileDevTty",
                                 {"--decrypt", "links.txt", "--password-file", "/dev/tty"},
                                 {{"Password: ", "s3cret\n"}},
                                 0,
                                 "Password: \r\n" + kLink + "\r\r\n",
                                 "s3cret"}),
    caseName);

// Ended by a signal while the prompt shows: the program ends by that signal, as it would have, and
// the terminal echoes again. Ctrl+C and Ctrl+\ come from the terminal, half a password typed.
INSTANTIATE_TEST_SUITE_P(
    Signals, Dialogue,
    testing::Values(
        DialogueCase{
            "CtrlCAtTheFirstPrompt", kExportAsking, {{"Password: ", "new\x03"}}, -SIGINT, "Password: \r\n", "s3cret"},
        DialogueCase{"CtrlCAtTheSecondPrompt",
                     kExportAsking,
                     {{"Password: ", "new pw\n"}, {"Password again: ", "new\x03"}},
                     -SIGINT,
                     kTwoPrompts,
                     "s3cret"},
        DialogueCase{"CtrlBackslash",
                     {"--decrypt", "links.txt", "--ask-password"},
                     {{"Password: ", "s3\x1c"}},
                     -SIGQUIT,
                     "Password: \r\n",
                     "s3cret"},
        DialogueCase{"Sigterm", kExportAsking, {{"Password: ", "", SIGTERM}}, -SIGTERM, "Password: \r\n", "s3cret"},
        DialogueCase{"Sighup",
                     {"--decrypt", "links.txt", "--ask-password"},
                     {{"Password: ", "", SIGHUP}},
                     -SIGHUP,
                     "Password: \r\n",
                     "s3cret"}),
    caseName);

// Ctrl+Z stops the program with the terminal as it found it (a job-control shell looks at it
// then); brought back with fg, it asks anew.
TEST(StoppedAtThePrompt, EchoesWhileStoppedAndAsksAnewAfterwards) {
    TempDir dir;
    dir.write("links.txt", rc4Transform(kExport, "s3cret"));
    const std::string echoSetting = "stty -a | tr ' ;' '\\n\\n' | grep -x -e echo -e -echo\n";
    const std::string script = "set -m\n\"$0\" --decrypt links.txt --ask-password\necho \"status $?\"\n" + echoSetting +
                               "fg >/dev/null\necho \"status $?\"\n" + echoSetting;
    TerminalSession session({"/bin/bash", "-c", script, BT2MAGNET_CLI}, dir.path().string());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitFor("Password: ")) << session.shown();
    session.type("s3\x1a");
    ASSERT_TRUE(session.waitFor("status 148\r\necho\r\n")) << session.shown();  // stopped by SIGTSTP
    ASSERT_TRUE(session.waitFor("Password: ")) << session.shown();
    EXPECT_FALSE(session.echoing());
    session.type("s3cret\n");
    ASSERT_TRUE(session.waitFor(kLink + "\r\r\nstatus 0\r\necho\r\n")) << session.shown();
    EXPECT_EQ(session.end(), 0);
    EXPECT_EQ(session.shown().find("s3"), std::string::npos) << session.shown();
}

}  // namespace

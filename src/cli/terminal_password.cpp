#include "cli/terminal_password.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <string_view>

namespace {

// The signals that end or stop a program reading from a terminal, or that its user sends it.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGTSTP, SIGTTIN, SIGTTOU};
constexpr std::size_t kPasswordLimit = 1 << 20;

volatile std::sig_atomic_t caughtSignal = 0;

void noteSignal(int signal) { caughtSignal = signal; }

// Sent by the terminal for our own reads and writes in the background, and taken at once.
bool sentForOurAccess(int signal) { return signal == SIGTTIN || signal == SIGTTOU; }
bool stops(int signal) { return signal == SIGTSTP || sentForOurAccess(signal); }

struct Answer {
    enum class Kind { typed, signalled, readFailed, tooLong, mismatch } kind = Kind::typed;
    std::string text;
    int error = 0;  // errno of a failed read
};

Answer signalled() { return {Answer::Kind::signalled, {}, 0}; }

// Gives up when a signal was caught meanwhile.
void writeAll(int fd, std::string_view text) {
    while (!text.empty() && caughtSignal == 0) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

// One line from the terminal. The signals that come from outside are unblocked only while ppoll
// waits, so that one arriving just before the wait ends it too.
Answer readLine(int fd, const sigset_t& waitMask) {
    Answer answer;
    char buffer[4096];
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const bool waited = ::ppoll(&ready, 1, nullptr, &waitMask) >= 0;
        if (caughtSignal != 0) return signalled();
        if (!waited && errno == EINTR) continue;
        if (!waited) return {Answer::Kind::readFailed, {}, errno};
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (caughtSignal != 0) return signalled();
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (got < 0) return {Answer::Kind::readFailed, {}, errno};
        if (got == 0) return answer;  // end of input: what was typed before Ctrl+D
        answer.text.append(buffer, static_cast<std::size_t>(got));
        if (answer.text.back() == '\n') {
            answer.text.pop_back();
            if (!answer.text.empty() && answer.text.back() == '\r') answer.text.pop_back();
            return answer;
        }
        if (answer.text.size() > kPasswordLimit) return {Answer::Kind::tooLong, {}, 0};
    }
}

// The prompt, the answer, and the line break the terminal did not show.
Answer ask(int fd, const char* prompt, const sigset_t& waitMask) {
    writeAll(fd, prompt);
    Answer answer = caughtSignal != 0 ? signalled() : readLine(fd, waitMask);
    const int signal = caughtSignal;
    caughtSignal = 0;  // lets the line break out after a Ctrl+C
    writeAll(fd, "\n");
    caughtSignal = signal;
    return answer;
}

Answer exchange(int fd, bool confirm, const sigset_t& waitMask) {
    Answer first = ask(fd, "Password: ", waitMask);
    if (!confirm || first.kind != Answer::Kind::typed || first.text.empty()) return first;
    const Answer again = ask(fd, "Password again: ", waitMask);
    if (again.kind != Answer::Kind::typed) return again;
    if (again.text != first.text) return {Answer::Kind::mismatch, {}, 0};
    return first;
}

}  // namespace

Result<std::string, std::string> askPasswordOnTerminal(int fd, bool confirm) {
    termios saved{};
    if (::tcgetattr(fd, &saved) != 0) return failure(std::string("not a terminal: ") + std::strerror(errno));
    for (;;) {
        sigset_t blocked, before;
        sigemptyset(&blocked);
        for (const int signal : kSignals) {
            if (!sentForOurAccess(signal)) sigaddset(&blocked, signal);
        }
        ::sigprocmask(SIG_BLOCK, &blocked, &before);
        // Signals the program ignores (under nohup, say) stay ignored.
        struct sigaction previous[std::size(kSignals)] = {};
        caughtSignal = 0;
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            ::sigaction(kSignals[i], nullptr, &previous[i]);
            if (previous[i].sa_handler == SIG_IGN) continue;
            struct sigaction note {};
            note.sa_handler = noteSignal;  // without SA_RESTART: the wait or the read ends
            sigfillset(&note.sa_mask);
            ::sigaction(kSignals[i], &note, nullptr);
        }
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
        Answer answer;
        if (::tcsetattr(fd, TCSAFLUSH, &quiet) != 0) {
            answer = caughtSignal != 0 ? signalled() : Answer{Answer::Kind::readFailed, {}, errno};
        } else {
            answer = exchange(fd, confirm, before);
            // Back even from the background, where the terminal would stop us before the change.
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            struct sigaction ttou {};
            ::sigaction(SIGTTOU, &ignore, &ttou);
            ::tcsetattr(fd, TCSADRAIN, &saved);
            ::sigaction(SIGTTOU, &ttou, nullptr);
        }
        const int signal = caughtSignal;
        for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &previous[i], nullptr);
        // Delivered as the program had it (ending it, or stopping it) once the mask is back.
        if (signal != 0) ::raise(signal);
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        if (signal != 0 && stops(signal)) continue;  // going on after the stop: asked anew
        switch (answer.kind) {
        case Answer::Kind::typed:
            return std::move(answer.text);
        case Answer::Kind::signalled:
            return failure(std::string("interrupted"));
        case Answer::Kind::mismatch:
            return failure(std::string("the passwords do not match"));
        case Answer::Kind::tooLong:
            return failure(std::string("the password is over 1 MiB"));
        case Answer::Kind::readFailed:
            break;
        }
        return failure(std::string("cannot read the password: ") + std::strerror(answer.error));
    }
}

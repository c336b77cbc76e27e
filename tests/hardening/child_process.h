#pragma once

// Running the real command-line program, or a part of a test, in a process of its own: what it
// writes is captured, and mounts, namespaces and dropped privileges stay with that process.

#include <functional>
#include <string>
#include <vector>

// Set in the sanitizer build, whose AddressSanitizer cannot run under an address-space limit.
#if defined(__SANITIZE_ADDRESS__)
#define BT2MAGNET_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BT2MAGNET_UNDER_ASAN 1
#endif
#endif

namespace hardening_testing {

// Every child is ended by SIGALRM after this long, so that a hang fails its test instead of
// stalling the suite. No test measures time: the limit only catches a child that never returns.
inline constexpr unsigned kChildTimeLimitSeconds = 120;

enum class Privilege {
    asIs,
    // Without the capabilities that let root read and search whatever it likes, so that file
    // permissions apply as they do to any other user.
    permissionsApply,
};

struct ProgramRun {
    int status = -1;  // the exit status; minus the signal that ended it (-14: the time limit)
    std::string out;
    std::string err;
};

// Runs argv[0] with these arguments, standard input from /dev/null (or `input`, a descriptor the
// caller keeps), and waits for it.
ProgramRun runProgram(const std::vector<std::string>& argv, Privilege privilege = Privilege::asIs, int input = -1);

// Runs `body` in a forked child and gives back what it returned, or a line starting with
// "child failed" when the child did not come back with it.
std::string runInChild(const std::function<std::string()>& body);

// Gives up, for this process and the programs it starts, the capabilities that let root pass over
// file permissions (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH). True when they are gone, or were
// never held.
bool dropPermissionOverride();

// Whether a process that dropped the override is refused `path` (an unreadable file or folder).
bool permissionsApplyTo(const std::string& path);

}  // namespace hardening_testing

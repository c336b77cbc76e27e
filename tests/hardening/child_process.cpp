/*
 * Runs code in forked children for the hardening tests. runProgram execs a program with stdout and
 * stderr sent to anonymous temporary files, and runInChild writes a function's returned string
 * into one. Each child arms an alarm so that a hang ends by SIGALRM. The parent waits, then reads
 * the files back. dropPermissionOverride strips root's file-permission capabilities, and
 * permissionsApplyTo uses it in a child to test whether a path is really refused.
 */
#include "hardening/child_process.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <memory>

namespace hardening_testing {

namespace {

using File = std::unique_ptr<std::FILE, decltype(&std::fclose)>;

File scratchFile() { return File(std::tmpfile(), &std::fclose); }

std::string contentsOf(std::FILE* file) {
    std::string text;
    // The child wrote through the same open file, so the shared offset sits at its end; rewinding
    // reads from the first byte.
    std::rewind(file);
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    return text;
}

// Waits for the child and turns its end into ProgramRun::status.
int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1000;
    }
    // For example, exit(1) gives 1 and the time limit's SIGALRM gives -14; -1000 above can be
    // neither, so it marks a failed wait.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

void writeAll(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written <= 0) return;
        done += static_cast<std::size_t>(written);
    }
}

}  // namespace

ProgramRun runProgram(const std::vector<std::string>& argv, Privilege privilege, int input) {
    const File out = scratchFile();
    const File err = scratchFile();
    std::vector<char*> pointers;
    for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
    pointers.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) return {-1000, "", "fork failed"};
    if (pid == 0) {
        if (input >= 0) {
            ::dup2(input, STDIN_FILENO);
        } else {
            const int in = ::open("/dev/null", O_RDONLY);
            ::dup2(in, STDIN_FILENO);
            ::close(in);
        }
        ::dup2(::fileno(out.get()), STDOUT_FILENO);
        ::dup2(::fileno(err.get()), STDERR_FILENO);
        // Done after the redirections so that its failure message is captured, and before exec so
        // that the program starts without the capabilities.
        if (privilege == Privilege::permissionsApply && !dropPermissionOverride()) {
            writeAll(STDERR_FILENO, "cannot drop the permission override\n");
            ::_exit(126);
        }
        ::alarm(kChildTimeLimitSeconds);  // kept across exec
        ::execv(pointers[0], pointers.data());
        writeAll(STDERR_FILENO, "cannot run " + argv[0] + "\n");
        ::_exit(127);
    }
    ProgramRun run;
    run.status = waitFor(pid);
    run.out = contentsOf(out.get());
    run.err = contentsOf(err.get());
    return run;
}

std::string runInChild(const std::function<std::string()>& body) {
    const File report = scratchFile();
    const pid_t pid = ::fork();
    if (pid < 0) return "child failed: cannot fork";
    if (pid == 0) {
        ::alarm(kChildTimeLimitSeconds);
        // Written through the descriptor rather than stdio, since _exit does not flush the FILE's
        // buffer.
        writeAll(::fileno(report.get()), body());
        ::_exit(0);
    }
    const int status = waitFor(pid);
    // A nonzero status means body may not have finished writing, so no partial text is returned.
    if (status != 0) return "child failed with status " + std::to_string(status);
    return contentsOf(report.get());
}

bool dropPermissionOverride() {
    if (::geteuid() != 0) return true;  // permissions hold for ordinary users already
    // Only sets[0] is masked, as both capability numbers are below 32.
    constexpr unsigned kOverride = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    // Out of the bounding set, so that exec does not give them back to root...
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) return false;
    }
    // ...and out of this process's own sets.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, sets) != 0) return false;
    sets[0].effective &= ~kOverride;
    sets[0].permitted &= ~kOverride;
    sets[0].inheritable &= ~kOverride;
    return ::syscall(SYS_capset, &header, sets) == 0;
}

bool permissionsApplyTo(const std::string& path) {
    return runInChild([&] {
               if (!dropPermissionOverride()) return "override kept";
               const int fd = ::open(path.c_str(), O_RDONLY);
               if (fd >= 0) ::close(fd);
               // Only EACCES counts as refused; a missing path or any other error gives "opened",
               // so the probe reports that permissions do not apply.
               return fd < 0 && errno == EACCES ? "refused" : "opened";
           }) == "refused";
}

}  // namespace hardening_testing

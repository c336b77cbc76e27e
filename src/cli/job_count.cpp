/*
 * Works out the default number of conversion threads: the processor count, narrowed to the CPUs
 * this process may run on, then capped by a cgroup CPU quota when one is set. The quota is found
 * through the process's own line in /proc/self/cgroup: first the unified (v2) hierarchy and its
 * cpu.max, then the v1 "cpu" controller's quota and period files. Each helper answers nullopt on a
 * missing file or malformed text, so anything odd leaves the count as it was.
 */
#include "cli/job_count.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// Strips spaces, tabs and line feeds from both ends; text that is all blank gives an empty view.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

// The whole trimmed text must be the number: "42\n" gives 42, while "max", "4x" and empty text
// give nullopt.
std::optional<std::int64_t> integerOf(std::string_view text) {
    text = trimmed(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::string> fileText(const std::string& path) {
    std::ifstream file(path);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

// Rounds up, so a part of a CPU counts as one: quota 150000 and period 100000 give (150000 +
// 99999) / 100000 = 2. A quota of 0 or less (v1 writes -1 when unlimited) is no cap, and 1 << 20
// keeps the cast in range.
std::optional<unsigned> cpusOfQuota(std::string_view quota, std::string_view period) {
    const auto q = integerOf(quota);
    const auto p = integerOf(period);
    if (!q || !p || *q <= 0 || *p <= 0) return std::nullopt;
    const std::int64_t cpus = (*q + *p - 1) / *p;
    return static_cast<unsigned>(std::min<std::int64_t>(cpus, 1 << 20));
}

// cpu.max holds "QUOTA PERIOD"; "max 100000" fails on "max" and so means no cap.
std::optional<unsigned> cpusOfCpuMax(std::string_view cpuMax) {
    cpuMax = trimmed(cpuMax);
    const auto space = cpuMax.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    return cpusOfQuota(cpuMax.substr(0, space), cpuMax.substr(space + 1));
}

// An empty controller selects the v2 line, the one with ID "0" and no controllers:
// "0::/user.slice" gives "/user.slice". Otherwise the first line listing the controller exactly:
// for "cpu", "4:cpu,cpuacct:/a" gives "/a".
std::optional<std::string> cgroupPath(std::string_view procSelfCgroup, std::string_view controller) {
    // Lines "hierarchy-ID:controller-list:path".
    while (!procSelfCgroup.empty()) {
        const auto end = procSelfCgroup.find('\n');
        const std::string_view line = procSelfCgroup.substr(0, end);
        // On the last line without a line feed the rest is consumed, which ends the loop.
        procSelfCgroup.remove_prefix(end == std::string_view::npos ? procSelfCgroup.size() : end + 1);
        const auto first = line.find(':');
        const auto second = first == std::string_view::npos ? first : line.find(':', first + 1);
        // A line without two colons is skipped.
        if (second == std::string_view::npos) continue;
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const std::string_view path = line.substr(second + 1);
        if (controller.empty()) {
            if (line.substr(0, first) == "0" && controllers.empty()) return std::string(path);
            continue;
        }
        for (std::string_view rest = controllers; !rest.empty();) {
            const auto comma = rest.find(',');
            if (rest.substr(0, comma) == controller) return std::string(path);
            rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
        }
    }
    return std::nullopt;
}

unsigned defaultJobCount() {
    unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (::sched_getaffinity(0, sizeof mask, &mask) == 0 && CPU_COUNT(&mask) > 0)
        cpus = static_cast<unsigned>(CPU_COUNT(&mask));
    std::optional<unsigned> quota;
    if (const auto cgroups = fileText("/proc/self/cgroup")) {
        if (const auto v2 = cgroupPath(*cgroups, ""))
            if (const auto cpuMax = fileText("/sys/fs/cgroup" + *v2 + "/cpu.max")) quota = cpusOfCpuMax(*cpuMax);
        // The v1 files are read only when v2 gave no quota.
        if (const auto v1 = cgroupPath(*cgroups, "cpu"); !quota && v1) {
            const std::string folder = "/sys/fs/cgroup/cpu" + *v1;
            const auto q = fileText(folder + "/cpu.cfs_quota_us");
            const auto p = fileText(folder + "/cpu.cfs_period_us");
            if (q && p) quota = cpusOfQuota(*q, *p);
        }
    }
    // Never below 1, even with a quota or an empty affinity mask.
    return std::max(1u, quota ? std::min(cpus, *quota) : cpus);
}

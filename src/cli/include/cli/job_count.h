#pragma once

// How many conversions to run at once by default: as many as there are processors this process
// may use, counting its CPU affinity mask and its control group's CPU quota.

#include <optional>
#include <string>
#include <string_view>

// The processors a quota gives: `quota` microseconds of CPU time every `period`, rounded up; none
// for no quota ("max" or -1) or text that is not a quota.
std::optional<unsigned> cpusOfQuota(std::string_view quota, std::string_view period);

// cgroup v2's cpu.max ("max 100000", "150000 100000") as processors, as cpusOfQuota.
std::optional<unsigned> cpusOfCpuMax(std::string_view cpuMax);

// The path of this process's control group in /proc/self/cgroup's text: that of the v2 hierarchy
// (the "0::" line) with `controller` empty, else that of the v1 hierarchy holding `controller`.
std::optional<std::string> cgroupPath(std::string_view procSelfCgroup, std::string_view controller);

// The default job count: the processors of the affinity mask (else of the machine), no more than
// the cgroup quota allows (v2's cpu.max, else v1's cpu.cfs_quota_us), at least one.
unsigned defaultJobCount();

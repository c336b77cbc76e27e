/*
 * Checks the CPU-limit parsers against cgroup v2 cpu.max text, cgroup v1 quota and period text,
 * and /proc/self/cgroup lines, then checks that the default job count stays within the machine and
 * follows the scheduler affinity mask.
 */
#include "cli/job_count.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>

namespace {

// Fractions round up, so "150000 100000" (1.5 processors) gives 2, while "max", a zero period, a
// negative quota or non-numeric text give no limit.
TEST(JobCount, CgroupV2CpuMaxGivesTheProcessorsRoundedUp) {
    const struct {
        const char* cpuMax;
        std::optional<unsigned> cpus;
    } cases[] = {
        {"max 100000\n", std::nullopt}, {"200000 100000\n", 2u},      {"150000 100000\n", 2u},
        {"50000 100000", 1u},           {"100000 100000", 1u},        {"", std::nullopt},
        {"max", std::nullopt},          {"abc 100000", std::nullopt}, {"100000 0", std::nullopt},
        {"-1 100000", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(cpusOfCpuMax(c.cpuMax), c.cpus) << c.cpuMax;
}

TEST(JobCount, CgroupV1QuotaAndPeriod) {
    EXPECT_EQ(cpusOfQuota("-1\n", "100000\n"), std::nullopt);
    EXPECT_EQ(cpusOfQuota("300000\n", "100000\n"), 3u);
    EXPECT_EQ(cpusOfQuota("250000\n", "100000\n"), 3u);
    EXPECT_EQ(cpusOfQuota("1000\n", "100000\n"), 1u);
    EXPECT_EQ(cpusOfQuota("", "100000"), std::nullopt);
}

// The v2 entry is found with an empty controller name, and v1 controllers match only whole
// comma-separated names, so "cpus" finds nothing.
TEST(JobCount, ProcSelfCgroupGivesThePathOfEachHierarchy) {
    const std::string v2 = "0::/user.slice/session-3.scope\n";
    const std::string v1 = "12:cpuset:/\n4:cpu,cpuacct:/docker/abc\n2:memory:/docker/abc\n1:name=systemd:/x\n";
    const std::string both = v1 + "0::/hybrid\n";
    EXPECT_EQ(cgroupPath(v2, ""), "/user.slice/session-3.scope");
    EXPECT_EQ(cgroupPath(v2, "cpu"), std::nullopt);
    EXPECT_EQ(cgroupPath(v1, ""), std::nullopt);
    EXPECT_EQ(cgroupPath(v1, "cpu"), "/docker/abc");
    EXPECT_EQ(cgroupPath(v1, "cpuacct"), "/docker/abc");
    EXPECT_EQ(cgroupPath(v1, "cpus"), std::nullopt);
    EXPECT_EQ(cgroupPath(both, ""), "/hybrid");
    EXPECT_EQ(cgroupPath(both, "cpu"), "/docker/abc");
    EXPECT_EQ(cgroupPath("", ""), std::nullopt);
    EXPECT_EQ(cgroupPath("garbage\n0:/x\n", ""), std::nullopt);
}

TEST(JobCount, DefaultIsAtLeastOneAndNoMoreThanTheMachineHas) {
    const unsigned jobs = defaultJobCount();
    EXPECT_GE(jobs, 1u);
    // hardware_concurrency may return 0, hence the max with 1.
    EXPECT_LE(jobs, std::max(1u, std::thread::hardware_concurrency()));
}

// Narrowed to one processor (as `taskset -c N` does), the default is one job.
TEST(JobCount, DefaultFollowsTheAffinityMask) {
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    // The lowest processor in the current mask becomes the only one allowed.
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &all)) ++first;
    ASSERT_LT(first, CPU_SETSIZE);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned jobs = defaultJobCount();
    // The full mask is restored before the expectation, so later tests run unnarrowed whatever the
    // result.
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(jobs, 1u);
}

}  // namespace

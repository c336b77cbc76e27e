// The ordering of results at one and more jobs when the consumer throws, threads cannot be had or
// results are handed over before more inputs come.

#include "cli/ordered_conversion.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace {

using testing_support::TempDir;
using testing_support::torrentBytes;

constexpr std::size_t kInputs = 100;

struct Files {
    TempDir dir;
    std::vector<std::string> paths;
    Files() {
        for (std::size_t i = 0; i < kInputs; ++i)
            paths.push_back(
                dir.write("t" + std::to_string(i) + ".torrent", torrentBytes("n" + std::to_string(i))).string());
    }
    // Counts in `added` the inputs taken.
    void addAll(OrderedConversion& conversion, std::size_t& added) const {
        for (const std::string& path : paths) {
            conversion.add({path, {path}, FileKinds::regularOrPipe, nullptr, {}, false});
            ++added;
        }
    }
};

// What a consumer saw: the names of the torrents, in the order handed over.
std::vector<std::string> expectedNames(std::size_t from = 0) {
    std::vector<std::string> names;
    for (std::size_t i = from; i < kInputs; ++i) names.push_back("n" + std::to_string(i));
    return names;
}

struct ThrowCase {
    const char* name;
    unsigned jobs;
    std::size_t window;
};

class ThrowingConsumer : public testing::TestWithParam<ThrowCase> {};

// The consumer throws on the first result: the exception comes out of add() or finish(), and
// finish() then hands over every other result, in order, instead of waiting for the thrown one.
// Results converted before the throw are handed over as they were, not converted again (a pipe
// could not be read twice): the file rewritten by the throwing consumer shows only on the second
// pass.
TEST_P(ThrowingConsumer, FinishGoesOnAfterTheResultThatThrew) {
    const Files files;
    std::vector<std::string> seen;
    bool thrown = false;
    OrderedConversion conversion(GetParam().jobs, GetParam().window, TrackerUrls::leftOut,
                                 [&](const ConversionInput&, Conversion& result) {
                                     if (!thrown) {
                                         thrown = true;
                                         files.dir.write("t1.torrent", torrentBytes("rewritten"));
                                         throw std::runtime_error("consumer failed");
                                     }
                                     seen.push_back(result ? result->name : "failed");
                                 });
    bool caught = false;
    std::size_t added = 0;
    try {
        files.addAll(conversion, added);
        conversion.finish();
    } catch (const std::runtime_error&) {
        caught = true;
    }
    ASSERT_TRUE(caught);
    // Those taken before the throw, then all of them again.
    std::size_t addedAgain = 0;
    files.addAll(conversion, addedAgain);
    conversion.finish();
    std::vector<std::string> expected = expectedNames(1);
    expected.resize(added - 1);
    std::vector<std::string> again = expectedNames();
    again[1] = "rewritten";
    expected.insert(expected.end(), again.begin(), again.end());
    EXPECT_EQ(seen, expected);
}

INSTANTIATE_TEST_SUITE_P(Jobs, ThrowingConsumer,
                         testing::Values(ThrowCase{"OneJob", 1, 32}, ThrowCase{"TwoJobs", 2, 128},
                                         ThrowCase{"TwoJobsNarrowWindow", 2, 3}),
                         [](const auto& param) { return std::string(param.param.name); });

class HandingOver : public testing::TestWithParam<unsigned> {};

// Fewer inputs than a run, handed over before more are added (as when the adding thread is about
// to wait for its next input); adding goes on after it.
TEST_P(HandingOver, EveryInputAddedSoFarIsHandedOverAtOnce) {
    const Files files;
    std::vector<std::string> seen;
    OrderedConversion conversion(
        GetParam(), 128, TrackerUrls::leftOut,
        [&](const ConversionInput&, Conversion& result) { seen.push_back(result ? result->name : "failed"); });
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < kInputs; ++i) {
        conversion.add({files.paths[i], {files.paths[i]}, FileKinds::regularOrPipe, nullptr, {}});
        expected.push_back("n" + std::to_string(i));
        if (i % 7 == 3) {
            conversion.handOverAll();
            EXPECT_EQ(seen, expected);
        }
    }
    conversion.finish();
    EXPECT_EQ(seen, expectedNames());
}

INSTANTIATE_TEST_SUITE_P(Jobs, HandingOver, testing::Values(1u, 2u, 4u));

struct StartCase {
    const char* name;
    unsigned jobs;
    unsigned startable;  // threads the starter starts before it fails
    bool shortfall;
};

class ThreadStartFailure : public testing::TestWithParam<StartCase> {};

// Threads that cannot be started mean fewer workers, down to none: every result still comes, in
// order, and the shortfall is told.
TEST_P(ThreadStartFailure, FewerWorkersConvertEverything) {
    const StartCase& c = GetParam();
    const Files files;
    unsigned started = 0;
    const OrderedConversion::ThreadStarter starter = [&](std::function<void()> body) {
        if (started == c.startable) throw std::system_error(EAGAIN, std::generic_category());
        ++started;
        return OrderedConversion::startStdThread(std::move(body));
    };
    std::vector<std::string> seen;
    {
        OrderedConversion conversion(
            c.jobs, 128, TrackerUrls::leftOut,
            [&](const ConversionInput&, Conversion& result) { seen.push_back(result ? result->name : "failed"); },
            starter);
        ASSERT_EQ(conversion.workerShortfall().has_value(), c.shortfall);
        if (c.shortfall) {
            EXPECT_EQ(conversion.workerShortfall()->started, c.startable);
            EXPECT_EQ(conversion.workerShortfall()->error, EAGAIN);
        }
        std::size_t added = 0;
        files.addAll(conversion, added);
        conversion.finish();
    }
    EXPECT_EQ(seen, expectedNames());
}

INSTANTIATE_TEST_SUITE_P(Starts, ThreadStartFailure,
                         testing::Values(StartCase{"NoThread", 8, 0, true}, StartCase{"OneThread", 8, 1, true},
                                         StartCase{"ThreeThreads", 8, 3, true}, StartCase{"AllThreads", 4, 4, false}),
                         [](const auto& param) { return std::string(param.param.name); });

struct KeptCase {
    const char* name;
    unsigned jobs;
    std::size_t keptLimit;
    const char* third;  // the name given for the third input
};

class KeptResults : public testing::TestWithParam<KeptCase> {};

// Results that keep the limit wait for their turn before more are converted: when the first is
// handed over, the third file has not been read yet, so rewriting it then is what the consumer
// gets. Under the limit, the whole run is converted together before anything is handed over.
TEST_P(KeptResults, NoMoreAreConvertedUntilTheyAreHandedOver) {
    const KeptCase& c = GetParam();
    const Files files;
    std::vector<std::string> seen;
    OrderedConversion conversion(
        c.jobs, 128, TrackerUrls::leftOut,
        [&](const ConversionInput&, Conversion& result) {
            if (seen.empty()) files.dir.write("t2.torrent", torrentBytes("rewritten"));
            seen.push_back(result ? result->name : "failed");
        },
        OrderedConversion::startStdThread, c.keptLimit);
    std::size_t added = 0;
    files.addAll(conversion, added);
    conversion.finish();
    std::vector<std::string> expected = expectedNames();
    expected[2] = c.third;
    EXPECT_EQ(seen, expected);
}

INSTANTIATE_TEST_SUITE_P(Limits, KeptResults,
                         testing::Values(KeptCase{"OneJob", 1, 1, "rewritten"}, KeptCase{"TwoJobs", 2, 1, "rewritten"},
                                         KeptCase{"ThreeJobs", 3, 2, "rewritten"},
                                         KeptCase{"TwoJobsNoLimit", 2, 0, "rewritten"},
                                         KeptCase{"OneJobUnderTheLimit", 1, 1000, "n2"},
                                         KeptCase{"TwoJobsUnderTheLimit", 2, 1000, "n2"}),
                         [](const auto& param) { return std::string(param.param.name); });

// With one job, each run is converted when the window is full or at the end, and the idle callback
// runs before each: runs end before an input that may wait, so that one is read only after the
// results before it have been handed over (rewriting it when the one before it is handed over is
// what the consumer gets).
TEST(WaitingInputs, RunsEndBeforeThemAndTheIdleCallbackComesFirst) {
    const Files files;
    std::vector<std::string> seen;
    OrderedConversion conversion(1, 32, TrackerUrls::leftOut, [&](const ConversionInput&, Conversion& result) {
        seen.push_back(result ? result->name : "failed");
        if (seen.back() == "n4") files.dir.write("t5.torrent", torrentBytes("rewritten"));
    });
    conversion.setIdle([&] { seen.push_back("idle"); });
    for (std::size_t i = 0; i < kInputs; ++i)
        conversion.add({files.paths[i], {files.paths[i]}, FileKinds::regularOrPipe, nullptr, {}, i == 5});
    conversion.finish();
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < kInputs; ++i) {
        if (i == 0 || i == 5 || i % 32 == 0) expected.push_back("idle");
        expected.push_back(i == 5 ? "rewritten" : "n" + std::to_string(i));
    }
    EXPECT_EQ(seen, expected);
}

}  // namespace

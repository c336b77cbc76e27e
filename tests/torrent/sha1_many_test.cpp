#include "torrent/sha1_many.h"
#include "torrent/sha1_lanes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Batch {
    const char* what;
    std::vector<std::size_t> lengths;
};

// Names the batch in failure messages.
void PrintTo(const Batch& batch, std::ostream* out) { *out << batch.what; }

std::vector<std::size_t> repeated(std::size_t length, std::size_t times) {
    return std::vector<std::size_t>(times, length);
}

std::vector<std::size_t> mixed(std::size_t count, std::size_t longest, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::size_t> lengths(count);
    for (std::size_t& length : lengths) length = random() % (longest + 1);
    return lengths;
}

// The lanes the slow way: each lane's blocks through the one-block compression, lane after lane.
// Any processor runs it, so the lane scheduler is tested everywhere, and it is the reference the
// AVX-512 function is held to.
void sixteenCompressions(std::uint32_t* state, const std::uint8_t* const* lanes, std::size_t count) {
    for (std::size_t lane = 0; lane < kSha1Lanes; ++lane) {
        std::uint32_t words[5];
        for (std::size_t w = 0; w < 5; ++w) words[w] = state[w * kSha1Lanes + lane];
        for (std::size_t block = 0; block < count; ++block)
            CSHA1::compress(words, lanes[lane] + block * CSHA1::blockSize, 1);
        for (std::size_t w = 0; w < 5; ++w) state[w * kSha1Lanes + lane] = words[w];
    }
}

// How the messages are hashed: the lane scheduler on the portable lanes; what sha1Stream picks on
// this processor (the AVX-512 lanes, or one by one without them); one by one.
enum class Way { portableLanes, sideBySide, oneByOne };
constexpr Way kWays[] = {Way::portableLanes, Way::sideBySide, Way::oneByOne};

const char* nameOf(Way way) {
    switch (way) {
    case Way::portableLanes:
        return "portable lanes";
    case Way::sideBySide:
        return "side by side";
    case Way::oneByOne:
        return "one by one";
    }
    return "?";
}

void stream(Way way, const Sha1Source& next, const Sha1Sink& done, std::size_t laneBytes) {
    if (way == Way::portableLanes)
        sha1StreamInLanes(next, done, laneBytes, &sixteenCompressions);
    else
        sha1Stream(next, done, laneBytes, way == Way::sideBySide ? Sha1Batching::sideBySide : Sha1Batching::oneByOne);
}

std::vector<CSHA1::Digest> digestsOf(Way way, const std::vector<std::string_view>& messages) {
    std::vector<CSHA1::Digest> digests(messages.size());
    if (way == Way::portableLanes) {
        std::size_t taken = 0;
        stream(
            way,
            [&]() -> std::optional<Sha1Message> {
                if (taken == messages.size()) return std::nullopt;
                const std::size_t id = taken++;
                return Sha1Message{id, messages[id]};
            },
            [&](std::size_t id, const CSHA1::Digest& digest) { digests[id] = digest; }, SIZE_MAX);
    } else {
        sha1Many(messages, digests, way == Way::sideBySide ? Sha1Batching::sideBySide : Sha1Batching::oneByOne);
    }
    return digests;
}

class Sha1ManyTest : public ::testing::TestWithParam<Batch> {};

// Every message gets the digest it gets alone, whatever its length against the block size, how
// many share the lanes, and which finish first.
TEST_P(Sha1ManyTest, EachDigestIsTheDigestOfItsMessageAlone) {
    const std::vector<std::size_t>& lengths = GetParam().lengths;
    std::size_t total = 0;
    for (const std::size_t length : lengths) total += length;
    // One buffer, as the messages are parts of files read whole: the lanes must read no further
    // than each message's own end.
    std::string bytes(total, '\0');
    std::mt19937 random(7);
    for (char& byte : bytes) byte = static_cast<char>(random());
    std::vector<std::string_view> messages;
    std::size_t offset = 0;
    for (const std::size_t length : lengths) {
        messages.emplace_back(bytes.data() + offset, length);
        offset += length;
    }

    for (const Way way : kWays) {
        const std::vector<CSHA1::Digest> digests = digestsOf(way, messages);
        for (std::size_t i = 0; i < messages.size(); ++i)
            EXPECT_EQ(digests[i], CSHA1::digestOf(messages[i])) << "message " << i << " of " << messages.size() << ", "
                                                                << messages[i].size() << " bytes, " << nameOf(way);
    }
}

// Messages handed out one at a time, as files are read: each digest comes back under its message's
// number, and no message is asked for while those in the lanes hold the byte limit, counting what
// the caller holds for each (a whole file for its info bytes), unless no lane is busy.
TEST_P(Sha1ManyTest, StreamedMessagesAreAskedForOnlyWithinTheByteLimit) {
    const std::vector<std::size_t>& lengths = GetParam().lengths;
    std::vector<std::string> messages;
    std::mt19937 random(11);
    for (const std::size_t length : lengths) {
        std::string message(length, '\0');
        for (char& byte : message) byte = static_cast<char>(random());
        messages.push_back(std::move(message));
    }
    constexpr std::size_t kLaneBytes = 4000;
    const auto heldFor = [&](std::size_t id) { return messages[id].size() + 300; };
    for (const Way way : kWays) {
        SCOPED_TRACE(nameOf(way));
        std::vector<std::optional<CSHA1::Digest>> digests(messages.size());
        std::size_t handedOut = 0;
        std::size_t bytesOut = 0;
        std::size_t messagesOut = 0;
        stream(
            way,
            [&]() -> std::optional<Sha1Message> {
                EXPECT_TRUE(messagesOut == 0 || bytesOut < kLaneBytes) << bytesOut << " bytes in the lanes";
                if (handedOut == messages.size()) return std::nullopt;
                const std::size_t id = handedOut++;
                bytesOut += heldFor(id);
                ++messagesOut;
                return Sha1Message{id, messages[id], heldFor(id)};
            },
            [&](std::size_t id, const CSHA1::Digest& digest) {
                ASSERT_LT(id, messages.size());
                EXPECT_FALSE(digests[id]) << "message " << id << " finished twice";
                digests[id] = digest;
                bytesOut -= heldFor(id);
                --messagesOut;
            },
            kLaneBytes);
        EXPECT_EQ(handedOut, messages.size());
        for (std::size_t i = 0; i < messages.size(); ++i)
            EXPECT_EQ(digests[i], CSHA1::digestOf(messages[i]))
                << "message " << i << ", " << messages[i].size() << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Batches, Sha1ManyTest,
    ::testing::Values(Batch{"none", {}}, Batch{"fewer than are worth the lanes", {3, 64, 1000, 65}},
                      // Around the block size and the room for the length: one or two padded blocks.
                      Batch{"padding edges", {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 121, 127, 128, 129, 0, 191}},
                      Batch{"sixteen equal", repeated(1000, 16)}, Batch{"more than the lanes", repeated(300, 53)},
                      // One long message outlives the rest and is finished alone.
                      Batch{"one long among short", {100, 200, 300, 70000, 5, 64, 640, 6400, 17, 18, 19, 20}},
                      Batch{"varied", mixed(200, 5000, 1)}, Batch{"varied and few", mixed(9, 300000, 2)}),
    [](const ::testing::TestParamInfo<Batch>& batch) {
        std::string name = batch.param.what;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

// The AVX-512 function against the portable lanes: every lane with its own chaining words and
// blocks (two lanes reading the same memory, as an idle lane does), runs of several blocks.
TEST(Sha1Lanes, Avx512FunctionMatchesOneBlockCompressionsLaneByLane) {
    const Sha1LanesFunction lanes = sha1LanesFunction();
    if (!lanes)
        GTEST_SKIP() << "this processor (or its operating system) has no AVX-512F and AVX-512BW: the AVX-512 lane "
                        "function is not run here, and sha1Stream hashes one message at a time";
    std::mt19937 random(5);
    for (const std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
        std::vector<std::uint8_t> blocks(kSha1Lanes * count * CSHA1::blockSize);
        for (std::uint8_t& byte : blocks) byte = static_cast<std::uint8_t>(random());
        std::array<const std::uint8_t*, kSha1Lanes> rows{};
        for (std::size_t i = 0; i < kSha1Lanes; ++i) rows[i] = blocks.data() + i * count * CSHA1::blockSize;
        rows[9] = rows[3];
        std::array<std::uint32_t, 5 * kSha1Lanes> expected{};
        for (std::uint32_t& word : expected) word = static_cast<std::uint32_t>(random());
        std::array<std::uint32_t, 5 * kSha1Lanes> state = expected;
        sixteenCompressions(expected.data(), rows.data(), count);
        lanes(state.data(), rows.data(), count);
        EXPECT_EQ(state, expected) << count << " blocks per lane";
    }
}

}  // namespace

#include "torrent/sha1_many.h"

#include "torrent/sha1_lanes.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <optional>
#include <utility>

namespace {

constexpr std::size_t kBlockSize = CSHA1::blockSize;
// With fewer messages left in flight than this, finishing them one by one on the single-message
// block function is faster than running the whole width for them.
constexpr std::size_t kFewestWorthLanes = 5;

// One lane's message: its whole blocks straight from the caller's memory, then the padded rest
// (one or two blocks) from the lane's own buffer.
struct Lane {
    static constexpr std::size_t kIdle = static_cast<std::size_t>(-1);
    std::size_t id = kIdle;              // the message's, as handed out
    std::size_t held = 0;                // bytes counted against the lane limit
    const std::uint8_t* next = nullptr;  // the next block to hash
    std::size_t blocks = 0;              // left in the current run
    bool inTail = false;
    std::size_t tailBlocks = 0;
    std::array<std::uint8_t, 2 * kBlockSize> tail{};

    void start(std::size_t index, std::string_view bytes, std::size_t heldBytes) {
        id = index;
        held = std::max(heldBytes, bytes.size());
        const std::size_t whole = bytes.size() / kBlockSize;
        // SHA-1 counts the message length modulo 2^64 bits.
        tailBlocks =
            CSHA1::padLastBlocks(reinterpret_cast<const std::uint8_t*>(bytes.data()) + whole * kBlockSize,
                                 bytes.size() % kBlockSize, static_cast<std::uint64_t>(bytes.size()) << 3, tail);
        next = reinterpret_cast<const std::uint8_t*>(bytes.data());
        blocks = whole;
        inTail = false;
        if (blocks == 0) enterTail();
    }
    void enterTail() {
        next = tail.data();
        blocks = tailBlocks;
        inTail = true;
    }
};

class LaneScheduler {
public:
    LaneScheduler(Sha1LanesFunction function, const Sha1Source& next, const Sha1Sink& done, std::size_t laneBytes)
        : function_(function), next_(next), done_(done), laneBytes_(laneBytes) {}

    void run() {
        for (;;) {
            for (std::size_t i = 0; i < kSha1Lanes && !exhausted_; ++i) {
                if (lanes_[i].id != Lane::kIdle) continue;
                if (busy_ > 0 && bytesInLanes_ >= laneBytes_) break;
                startLane(i);
            }
            if (busy_ == 0) return;
            // Too few to fill the lanes, whether no more are coming or the byte limit keeps them
            // out: these go faster one by one, and the lanes fill again after them.
            if (busy_ < kFewestWorthLanes) {
                for (std::size_t i = 0; i < kSha1Lanes; ++i)
                    if (lanes_[i].id != Lane::kIdle) finishAlone(i);
                continue;
            }
            advance();
        }
    }

private:
    void startLane(std::size_t i) {
        const std::optional<Sha1Message> message = next_();
        if (!message) {
            exhausted_ = true;
            return;
        }
        lanes_[i].start(message->id, message->bytes, message->heldBytes);
        bytesInLanes_ += lanes_[i].held;
        ++busy_;
        for (std::size_t w = 0; w < 5; ++w) state_[w * kSha1Lanes + i] = CSHA1::initialState[w];
    }

    // Runs every busy lane to the end of its shortest run. An idle lane reads along with a busy
    // one (its result is never looked at), so every pointer stays within memory being hashed.
    void advance() {
        std::size_t step = static_cast<std::size_t>(-1);
        const std::uint8_t* anyBusy = nullptr;
        for (const Lane& lane : lanes_) {
            if (lane.id == Lane::kIdle) continue;
            step = std::min(step, lane.blocks);
            anyBusy = lane.next;
        }
        std::array<const std::uint8_t*, kSha1Lanes> rows{};
        for (std::size_t i = 0; i < kSha1Lanes; ++i) rows[i] = lanes_[i].id == Lane::kIdle ? anyBusy : lanes_[i].next;
        function_(state_.data(), rows.data(), step);
        for (std::size_t i = 0; i < kSha1Lanes; ++i) {
            Lane& lane = lanes_[i];
            if (lane.id == Lane::kIdle) continue;
            lane.next += step * kBlockSize;
            lane.blocks -= step;
            if (lane.blocks > 0) continue;
            if (lane.inTail)
                finish(i, laneState(i));
            else
                lane.enterTail();
        }
    }

    std::array<std::uint32_t, 5> laneState(std::size_t i) const {
        std::array<std::uint32_t, 5> words{};
        for (std::size_t w = 0; w < 5; ++w) words[w] = state_[w * kSha1Lanes + i];
        return words;
    }

    void finishAlone(std::size_t i) {
        std::array<std::uint32_t, 5> words = laneState(i);
        const Lane& lane = lanes_[i];
        CSHA1::compress(words.data(), lane.next, lane.blocks);
        if (!lane.inTail) CSHA1::compress(words.data(), lane.tail.data(), lane.tailBlocks);
        finish(i, words);
    }

    // Hands the digest over; the lane is free before, since the caller may let the message's bytes go.
    void finish(std::size_t i, const std::array<std::uint32_t, 5>& words) {
        const std::size_t id = std::exchange(lanes_[i].id, Lane::kIdle);
        bytesInLanes_ -= lanes_[i].held;
        --busy_;
        done_(id, CSHA1::digestOfState(words));
    }

    Sha1LanesFunction function_;
    const Sha1Source& next_;
    const Sha1Sink& done_;
    std::size_t laneBytes_;
    std::size_t bytesInLanes_ = 0;
    std::size_t busy_ = 0;  // lanes with a message
    bool exhausted_ = false;
    std::array<Lane, kSha1Lanes> lanes_{};
    std::array<std::uint32_t, 5 * kSha1Lanes> state_{};
};

}  // namespace

void sha1StreamInLanes(const Sha1Source& next, const Sha1Sink& done, std::size_t laneBytes, Sha1LanesFunction lanes) {
    assert(lanes);
    LaneScheduler(lanes, next, done, laneBytes).run();
}

void sha1Stream(const Sha1Source& next, const Sha1Sink& done, std::size_t laneBytes, Sha1Batching batching) {
    const Sha1LanesFunction lanes = batching == Sha1Batching::sideBySide ? sha1LanesFunction() : nullptr;
    if (lanes) {
        sha1StreamInLanes(next, done, laneBytes, lanes);
        return;
    }
    while (const std::optional<Sha1Message> message = next()) {
        done(message->id, CSHA1::digestOf(message->bytes));
    }
}

void sha1Many(std::span<const std::string_view> messages, std::span<CSHA1::Digest> digests, Sha1Batching batching) {
    assert(messages.size() == digests.size());
    const std::size_t count = std::min(messages.size(), digests.size());
    std::size_t taken = 0;
    sha1Stream(
        [&]() -> std::optional<Sha1Message> {
            if (taken == count) return std::nullopt;
            const std::size_t id = taken++;
            return Sha1Message{id, messages[id]};
        },
        [&](std::size_t id, const CSHA1::Digest& digest) { digests[id] = digest; }, SIZE_MAX, batching);
}

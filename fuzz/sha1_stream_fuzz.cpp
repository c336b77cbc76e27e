// SHA-1 of many messages side by side against one at a time. Input layout: byte L (the lane
// limit is L * 64 bytes, 0 for none), then length bytes and message bytes: each message takes its
// length from the next byte b (b itself below 128, every length around the padding; otherwise
// (b - 128) * 521, past many blocks and past the limit) and its bytes from what follows, as far as
// there are any.

#include "fuzz_check.h"
#include "torrent/sha1.h"
#include "torrent/sha1_many.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t laneBytes = data[0] == 0 ? SIZE_MAX : std::size_t{data[0]} * 64;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> messages;
    for (std::size_t at = 1; at < size;) {
        const std::size_t b = data[at++];
        const std::size_t length = std::min(b < 128 ? b : (b - 128) * 521, size - at);
        messages.push_back(input.substr(at, length));
        at += length;
    }

    for (const Sha1Batching batching : {Sha1Batching::sideBySide, Sha1Batching::oneByOne}) {
        std::vector<std::optional<CSHA1::Digest>> digests(messages.size());
        std::size_t handedOut = 0;
        std::size_t bytesOut = 0;
        std::size_t messagesOut = 0;
        sha1Stream(
            [&]() -> std::optional<Sha1Message> {
                // Nothing is asked for while the lanes hold the limit, and nothing after the end.
                FUZZ_CHECK(messagesOut == 0 || bytesOut < laneBytes);
                FUZZ_CHECK(handedOut <= messages.size());
                if (handedOut == messages.size()) {
                    ++handedOut;
                    return std::nullopt;
                }
                const std::size_t id = handedOut++;
                bytesOut += messages[id].size();
                ++messagesOut;
                return Sha1Message{id, messages[id]};
            },
            [&](std::size_t id, const CSHA1::Digest& digest) {
                FUZZ_CHECK(id < messages.size() && !digests[id]);
                digests[id] = digest;
                bytesOut -= messages[id].size();
                --messagesOut;
            },
            laneBytes, batching);
        FUZZ_CHECK(messagesOut == 0);
        for (std::size_t i = 0; i < messages.size(); ++i) FUZZ_CHECK(digests[i] == CSHA1::digestOf(messages[i]));
    }
    std::vector<CSHA1::Digest> many(messages.size());
    sha1Many(messages, many);
    for (std::size_t i = 0; i < messages.size(); ++i) FUZZ_CHECK(many[i] == CSHA1::digestOf(messages[i]));
    return 0;
}

#pragma once

// SHA-1 of many independent messages at once: the info hashes of a run of torrent files.

#include "torrent/sha1.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

// `sideBySide` hashes sixteen messages together in the lanes of AVX-512 registers where the
// processor has them (several times the speed of one message on the SHA extensions), one by one
// elsewhere; `oneByOne` always hashes them one by one with CSHA1 (tests, benchmarks).
enum class Sha1Batching { sideBySide, oneByOne };

// A message to hash, and the number its digest is handed back with.
struct Sha1Message {
    std::size_t id;
    std::string_view bytes;
    // What the caller keeps in memory for it until its digest is handed back (a whole file, say),
    // counted against the lane limit; the message's own bytes when less.
    std::size_t heldBytes = 0;
};
// Hands out the next message, or none when there are no more; called whenever a lane is free.
using Sha1Source = std::function<std::optional<Sha1Message>()>;
// Takes a message's digest as soon as it is known; the message's bytes are not read again.
using Sha1Sink = std::function<void(std::size_t id, const CSHA1::Digest& digest)>;

// Hashes the messages `next` hands out, in whatever order they finish, so that only the messages
// in the lanes need to be in memory at a time. No further message is asked for while the messages
// in the lanes hold `laneBytes` or more (see heldBytes), except when no lane is busy.
void sha1Stream(const Sha1Source& next, const Sha1Sink& done, std::size_t laneBytes,
                Sha1Batching batching = Sha1Batching::sideBySide);

// digests[i] becomes the SHA-1 of messages[i], for as many as both spans hold.
void sha1Many(std::span<const std::string_view> messages, std::span<CSHA1::Digest> digests,
              Sha1Batching batching = Sha1Batching::sideBySide);

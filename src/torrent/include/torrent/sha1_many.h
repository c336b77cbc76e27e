#pragma once

// SHA-1 of many independent messages at once: the info hashes of a run of torrent files.

#include "torrent/sha1.h"

#include <span>
#include <string_view>

// `sideBySide` hashes sixteen messages together in the lanes of AVX-512 registers where the
// processor has them (several times the speed of one message on the SHA extensions), one by one
// elsewhere; `oneByOne` always hashes them one by one with CSHA1 (tests, benchmarks).
enum class Sha1Batching { sideBySide, oneByOne };

// True when `sideBySide` really runs side by side on this processor.
bool sha1SideBySideAvailable();

// digests[i] becomes the SHA-1 of messages[i]; both spans have the same length.
void sha1Many(std::span<const std::string_view> messages, std::span<CSHA1::Digest> digests,
              Sha1Batching batching = Sha1Batching::sideBySide);

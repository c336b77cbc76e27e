#pragma once

// The sixteen-lane SHA-1 block function behind sha1Stream: one message per 32-bit lane of an
// AVX-512 register, so sixteen messages advance a block each per pass. The lane scheduler takes the
// block function as a parameter, so that it runs (and is tested) with a portable one on any processor.

#include "torrent/sha1_many.h"

#include <cstddef>
#include <cstdint>

constexpr std::size_t kSha1Lanes = 16;

// Hashes `count` whole blocks of each lane, read from lanes[i], lanes[i] + 64, ..., into the
// chaining words of lane i, kept word by word: state[w * kSha1Lanes + i] is word w of lane i.
using Sha1LanesFunction = void (*)(std::uint32_t* state, const std::uint8_t* const* lanes, std::size_t count);

// The AVX-512 function, or nullptr when this processor (or its operating system) cannot run it.
Sha1LanesFunction sha1LanesFunction();

// sha1Stream with the messages sixteen at a time in the lanes of `lanes` (not nullptr), finishing
// the last few one by one.
void sha1StreamInLanes(const Sha1Source& next, const Sha1Sink& done, std::size_t laneBytes, Sha1LanesFunction lanes);

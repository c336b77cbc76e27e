#pragma once

// The sixteen-lane SHA-1 block function behind sha1Many: one message per 32-bit lane of an
// AVX-512 register, so sixteen messages advance a block each per pass.

#include <cstddef>
#include <cstdint>

constexpr std::size_t kSha1Lanes = 16;

// Hashes `count` whole blocks of each lane, read from lanes[i], lanes[i] + 64, ..., into the
// chaining words of lane i, kept word by word: state[w * kSha1Lanes + i] is word w of lane i.
using Sha1LanesFunction = void (*)(std::uint32_t* state, const std::uint8_t* const* lanes, std::size_t count);

// The function, or nullptr when this processor (or its operating system) cannot run it.
Sha1LanesFunction sha1LanesFunction();

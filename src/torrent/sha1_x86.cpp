/*
 * Provides the SHA-extension block function for x86 and the check that gates it.
 * detectShaExtensions reads CPUID, sha1HardwareAvailable caches its answer, and
 * CSHA1::hardwareBlocks hands out shaExtensionBlocks only when that answer is true. On other
 * architectures both report nothing, and the portable code does the hashing.
 */
#include "torrent/sha1.h"

#if defined(__x86_64__) || defined(__i386__)

#include <cpuid.h>
#include <immintrin.h>

#include <utility>

namespace {

// Needs SSSE3 and SSE4.1 from leaf 1 and the SHA flag in EBX bit 29 of leaf 7, subleaf 0. When the
// processor lacks a leaf, the CPUID helper returns 0 and the answer is false.
bool detectShaExtensions() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return false;
    }
    const bool ssse3 = (ecx & bit_SSSE3) != 0;
    const bool sse41 = (ecx & bit_SSE4_1) != 0;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) {
        return false;
    }
    const bool sha = (ebx & (1u << 29)) != 0;
    return ssse3 && sse41 && sha;
}

// Only functions marked with this target may use these instructions, so they must run only after
// detection succeeds.
#define SHA1_TARGET gnu::target("sha,sse4.1")

// Four rounds g*4 .. g*4+3. The message ring msg[] holds words 4g .. 4g+15 as they are built:
// each group finishes the next group's words (msg2) and starts the ones three groups ahead (msg1, xor).
template <int g>
[[gnu::always_inline, SHA1_TARGET]] inline void fourRounds(__m128i& abcd, __m128i (&e)[2], __m128i (&msg)[4],
                                                           const std::uint8_t* block, __m128i byteSwap) {
    __m128i& w = msg[g % 4];
    if constexpr (g < 4) {
        w = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * g)), byteSwap);
    }
    __m128i& current = e[g % 2];
    // The first group adds E straight to its words. Later groups use sha1nexte, which rotates the
    // A saved by the previous group by 30 into E before adding.
    if constexpr (g == 0) {
        current = _mm_add_epi32(current, w);
    } else {
        current = _mm_sha1nexte_epu32(current, w);
    }
    e[(g + 1) % 2] = abcd;
    if constexpr (g >= 3 && g <= 18) {
        msg[(g + 1) % 4] = _mm_sha1msg2_epu32(msg[(g + 1) % 4], w);
    }
    // g / 5 selects the function and constant: groups 0 to 4 cover rounds 0 to 19, groups 5 to 9
    // cover rounds 20 to 39, and so on.
    abcd = _mm_sha1rnds4_epu32(abcd, current, g / 5);
    if constexpr (g >= 1 && g <= 16) {
        msg[(g + 3) % 4] = _mm_sha1msg1_epu32(msg[(g + 3) % 4], w);
    }
    if constexpr (g >= 2 && g <= 17) {
        msg[(g + 2) % 4] = _mm_xor_si128(msg[(g + 2) % 4], w);
    }
}

template <int... g>
[[gnu::always_inline, SHA1_TARGET]] inline void allRounds(__m128i& abcd, __m128i (&e)[2], __m128i (&msg)[4],
                                                          const std::uint8_t* block, __m128i byteSwap,
                                                          std::integer_sequence<int, g...>) {
    (fourRounds<g>(abcd, e, msg, block, byteSwap), ...);
}

[[SHA1_TARGET]] void shaExtensionBlocks(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count) {
    // Reverses all 16 bytes, so each word turns big-endian and the first message word lands in the
    // top lane.
    const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    // sha1rnds4 wants A in the top lane; E travels in the top lane of its own register.
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1b);
    __m128i eWord = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    for (; count > 0; --count, blocks += 64) {
        const __m128i abcdSaved = abcd;
        const __m128i eSaved = eWord;
        __m128i e[2] = {eWord, _mm_setzero_si128()};
        __m128i msg[4];
        allRounds(abcd, e, msg, blocks, byteSwap, std::make_integer_sequence<int, 20>{});
        // e[0] holds the A from before the last group; sha1nexte rotates it into the final E and
        // adds the block's starting E. This is the feed-forward that abcd gets on the next line.
        eWord = _mm_sha1nexte_epu32(e[0], eSaved);
        abcd = _mm_add_epi32(abcd, abcdSaved);
    }
    // Undoes the word reversal before storing; E comes back from the top lane.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1b));
    state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(eWord, 3));
}

#undef SHA1_TARGET

}  // namespace

bool sha1HardwareAvailable() {
    static const bool available = detectShaExtensions();
    return available;
}

CSHA1::BlockFunction CSHA1::hardwareBlocks() { return sha1HardwareAvailable() ? &shaExtensionBlocks : nullptr; }

#else

bool sha1HardwareAvailable() { return false; }

CSHA1::BlockFunction CSHA1::hardwareBlocks() { return nullptr; }

#endif

#include "torrent/sha1_lanes.h"

#if defined(__x86_64__)

#include <immintrin.h>

// GCC 12's AVX-512 intrinsics start some results from _mm512_undefined_epi32(), which its
// uninitialised-use analysis reports once inlined here (GCC bug 105593, fixed in GCC 13).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

#define LANES_TARGET gnu::target("avx512f,avx512bw")

// Sixteen 64-byte rows (one block of each lane) turned into sixteen registers of one message word
// each, lane i in element i, byte order made big-endian.
[[gnu::always_inline, LANES_TARGET]] inline void loadWords(__m512i (&w)[16], const std::uint8_t* const (&rows)[16]) {
    __m512i r[16], t[16];
    for (int i = 0; i < 16; ++i) r[i] = _mm512_loadu_si512(rows[i]);
    // Interleave words, then word pairs: r[4g + j] holds, in each 128-bit quarter q, word 4q + j of
    // lanes 4g .. 4g + 3.
    for (int i = 0; i < 16; i += 2) {
        t[i] = _mm512_unpacklo_epi32(r[i], r[i + 1]);
        t[i + 1] = _mm512_unpackhi_epi32(r[i], r[i + 1]);
    }
    for (int i = 0; i < 16; i += 4) {
        r[i] = _mm512_unpacklo_epi64(t[i], t[i + 2]);
        r[i + 1] = _mm512_unpackhi_epi64(t[i], t[i + 2]);
        r[i + 2] = _mm512_unpacklo_epi64(t[i + 1], t[i + 3]);
        r[i + 3] = _mm512_unpackhi_epi64(t[i + 1], t[i + 3]);
    }
    // Gather quarter q of the four lane groups into the register of words 4q + j.
    for (int j = 0; j < 4; ++j) {
        const __m512i low01 = _mm512_shuffle_i32x4(r[j], r[4 + j], 0x44);
        const __m512i high01 = _mm512_shuffle_i32x4(r[j], r[4 + j], 0xee);
        const __m512i low23 = _mm512_shuffle_i32x4(r[8 + j], r[12 + j], 0x44);
        const __m512i high23 = _mm512_shuffle_i32x4(r[8 + j], r[12 + j], 0xee);
        t[j] = _mm512_shuffle_i32x4(low01, low23, 0x88);
        t[4 + j] = _mm512_shuffle_i32x4(low01, low23, 0xdd);
        t[8 + j] = _mm512_shuffle_i32x4(high01, high23, 0x88);
        t[12 + j] = _mm512_shuffle_i32x4(high01, high23, 0xdd);
    }
    const __m512i byteSwap = _mm512_set4_epi32(0x0c0d0e0f, 0x08090a0b, 0x04050607, 0x00010203);
    for (int i = 0; i < 16; ++i) w[i] = _mm512_shuffle_epi8(t[i], byteSwap);
}

[[LANES_TARGET]] void sixteenLanes(std::uint32_t* state, const std::uint8_t* const* lanes, std::size_t count) {
    __m512i a = _mm512_loadu_si512(state);
    __m512i b = _mm512_loadu_si512(state + kSha1Lanes);
    __m512i c = _mm512_loadu_si512(state + 2 * kSha1Lanes);
    __m512i d = _mm512_loadu_si512(state + 3 * kSha1Lanes);
    __m512i e = _mm512_loadu_si512(state + 4 * kSha1Lanes);
    const std::uint8_t* rows[16];
    for (std::size_t i = 0; i < kSha1Lanes; ++i) rows[i] = lanes[i];
    for (; count > 0; --count) {
        __m512i w[16];
        loadWords(w, rows);
        for (const std::uint8_t*& row : rows) row += 64;
        const __m512i a0 = a, b0 = b, c0 = c, d0 = d, e0 = e;
        // The 80 rounds, unrolled so that the round functions and constants are fixed per round. The
        // ternary-logic immediates are the truth tables of choose (0xca), parity (0x96) and majority (0xe8).
#pragma GCC unroll 80
        for (int t = 0; t < 80; ++t) {
            if (t >= 16) {
                const __m512i mixed = _mm512_ternarylogic_epi32(w[(t - 3) & 15], w[(t - 8) & 15],
                                                                _mm512_xor_si512(w[(t - 14) & 15], w[t & 15]), 0x96);
                w[t & 15] = _mm512_rol_epi32(mixed, 1);
            }
            __m512i f;
            int constant;
            if (t < 20) {
                f = _mm512_ternarylogic_epi32(b, c, d, 0xca);
                constant = 0x5a827999;
            } else if (t < 40) {
                f = _mm512_ternarylogic_epi32(b, c, d, 0x96);
                constant = 0x6ed9eba1;
            } else if (t < 60) {
                f = _mm512_ternarylogic_epi32(b, c, d, 0xe8);
                constant = static_cast<int>(0x8f1bbcdcu);
            } else {
                f = _mm512_ternarylogic_epi32(b, c, d, 0x96);
                constant = static_cast<int>(0xca62c1d6u);
            }
            const __m512i sum =
                _mm512_add_epi32(_mm512_add_epi32(_mm512_rol_epi32(a, 5), f),
                                 _mm512_add_epi32(e, _mm512_add_epi32(w[t & 15], _mm512_set1_epi32(constant))));
            e = d;
            d = c;
            c = _mm512_rol_epi32(b, 30);
            b = a;
            a = sum;
        }
        a = _mm512_add_epi32(a, a0);
        b = _mm512_add_epi32(b, b0);
        c = _mm512_add_epi32(c, c0);
        d = _mm512_add_epi32(d, d0);
        e = _mm512_add_epi32(e, e0);
    }
    _mm512_storeu_si512(state, a);
    _mm512_storeu_si512(state + kSha1Lanes, b);
    _mm512_storeu_si512(state + 2 * kSha1Lanes, c);
    _mm512_storeu_si512(state + 3 * kSha1Lanes, d);
    _mm512_storeu_si512(state + 4 * kSha1Lanes, e);
}

#undef LANES_TARGET

}  // namespace

// The compiler's check asks the operating system too (XGETBV), so the wide registers are known to
// be saved across task switches.
Sha1LanesFunction sha1LanesFunction() {
    static const bool available = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return available ? &sixteenLanes : nullptr;
}

#else

Sha1LanesFunction sha1LanesFunction() { return nullptr; }

#endif

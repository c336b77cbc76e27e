/*
 * Implements SHA-1 in portable C++ along with the incremental hasher around it. A CSHA1 object
 * picks its block function at construction. update hashes whole blocks straight from the caller's
 * memory and buffers any rest, and final pads that rest, hashes it and keeps the digest. compress,
 * padLastBlocks and digestOfState need no object, so the multi-message code in sha1_many.cpp
 * hashes its lanes with them.
 */
#include "torrent/sha1.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace {

// memcpy reads the word whatever the pointer's alignment; the byte swap is compiled in only on
// little-endian hosts.
inline std::uint32_t loadBigEndian(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little) {
        v = __builtin_bswap32(v);
    }
    return v;
}

// Shifts produce big-endian bytes on any host, so no swap is needed here.
inline void storeBigEndian(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    }
}

// Message word t, kept in a 16-word ring: the first 16 come from the block, the rest are expanded.
template <int t>
[[gnu::always_inline]] inline std::uint32_t messageWord(std::uint32_t (&w)[16], const std::uint8_t* block) {
    // From t = 16 on, slot t & 15 still holds word t - 16 and is overwritten with rotl(W[t-3] ^
    // W[t-8] ^ W[t-14] ^ W[t-16], 1).
    if constexpr (t < 16) {
        w[t] = loadBigEndian(block + 4 * t);
    } else {
        w[t & 15] = std::rotl(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
    }
    return w[t & 15];
}

// Round t. The five working words rotate roles each round, so round t reads them shifted by t.
template <int t>
[[gnu::always_inline]] inline void round(std::uint32_t (&v)[5], std::uint32_t (&w)[16], const std::uint8_t* block) {
    // Round 0 reads a..e from v[0]..v[4], and round 1 reads a from v[4], b from v[0] and so on.
    // The e updated in place thus becomes the next round's a, and nothing is copied. After 80
    // rounds, a multiple of five, the roles are back where they started, so state[i] += v[i] lines
    // up.
    const std::uint32_t a = v[(80 - t) % 5];
    std::uint32_t& b = v[(81 - t) % 5];
    const std::uint32_t c = v[(82 - t) % 5];
    const std::uint32_t d = v[(83 - t) % 5];
    std::uint32_t& e = v[(84 - t) % 5];
    e += messageWord<t>(w, block);
    if constexpr (t < 20) {
        // Choose: takes c's bit where b's bit is set, else d's.
        e += 0x5a827999 + (d ^ (b & (c ^ d)));
    } else if constexpr (t < 40) {
        e += 0x6ed9eba1 + (b ^ c ^ d);
    } else if constexpr (t < 60) {
        // Majority; the two terms never share a set bit, so adding them equals or-ing them.
        e += 0x8f1bbcdc + (b & c) + (d & (b ^ c));
    } else {
        e += 0xca62c1d6 + (b ^ c ^ d);
    }
    e += std::rotl(a, 5);
    b = std::rotl(b, 30);
}

template <int... t>
[[gnu::always_inline]] inline void rounds(std::uint32_t (&v)[5], std::uint32_t (&w)[16], const std::uint8_t* block,
                                          std::integer_sequence<int, t...>) {
    (round<t>(v, w, block), ...);
}

}  // namespace

void CSHA1::portableBlocks(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count) {
    for (; count > 0; --count, blocks += blockSize) {
        std::uint32_t v[5] = {state[0], state[1], state[2], state[3], state[4]};
        std::uint32_t w[16];
        rounds(v, w, blocks, std::make_integer_sequence<int, 80>{});
        for (int i = 0; i < 5; ++i) {
            state[i] += v[i];
        }
    }
}

const std::array<std::uint32_t, 5> CSHA1::initialState{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};

void CSHA1::compress(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count) {
    // Chosen once per process on the first call and used for every call after, whatever engine any
    // object was built with.
    static const BlockFunction fastest = hardwareBlocks() ? hardwareBlocks() : &portableBlocks;
    fastest(state, blocks, count);
}

// Sha1Engine::portable forces the portable function; any other engine takes the hardware one when
// present and falls back to the portable one otherwise.
CSHA1::CSHA1(Sha1Engine engine) : blocks_(engine == Sha1Engine::portable ? nullptr : hardwareBlocks()) {
    if (blocks_ == nullptr) {
        blocks_ = &portableBlocks;
    }
    reset();
}

void CSHA1::reset() {
    state_ = initialState;
    bitCount_ = 0;
    buffer_.fill(0);
}

void CSHA1::update(const void* data, std::size_t length) {
    if (length == 0) {
        return;
    }
    const auto* in = static_cast<const std::uint8_t*>(data);
    // Counts the bytes already buffered, read from the bit count before it grows: after 70 bytes
    // have been fed, 6 wait in buffer_.
    std::size_t used = (bitCount_ >> 3) % blockSize;
    // SHA-1 counts the message length modulo 2^64 bits.
    bitCount_ += static_cast<std::uint64_t>(length) << 3;

    if (used > 0) {
        const std::size_t take = std::min(blockSize - used, length);
        std::memcpy(buffer_.data() + used, in, take);
        in += take;
        length -= take;
        // The buffer still isn't full; the count already includes these bytes, so the next call
        // finds them.
        if (used + take < blockSize) {
            return;
        }
        blocks_(state_.data(), buffer_.data(), 1);
    }
    // Whole blocks are hashed straight from the caller's memory.
    const std::size_t whole = length / blockSize;
    if (whole > 0) {
        blocks_(state_.data(), in, whole);
        in += whole * blockSize;
        length -= whole * blockSize;
    }
    if (length > 0) {
        // The rest always starts at buffer_[0], which is where the next call's used expects it.
        std::memcpy(buffer_.data(), in, length);
    }
}

// Copies the rest (fewer than blockSize bytes), appends 0x80, zeroes the gap and puts the 64-bit
// bit count big-endian in the last 8 bytes. 55 rest bytes need 55 + 1 + 8 = 64 and fit one block;
// 56 spill into a second.
std::size_t CSHA1::padLastBlocks(const std::uint8_t* rest, std::size_t restBytes, std::uint64_t bitCount,
                                 std::array<std::uint8_t, 2 * blockSize>& out) {
    out.fill(0);
    if (restBytes > 0) std::memcpy(out.data(), rest, restBytes);
    out[restBytes] = 0x80;
    const std::size_t blocks = restBytes + 1 + 8 <= blockSize ? 1 : 2;
    std::uint8_t* const count = out.data() + blocks * blockSize - 8;
    storeBigEndian(count, static_cast<std::uint32_t>(bitCount >> 32));
    storeBigEndian(count + 4, static_cast<std::uint32_t>(bitCount));
    return blocks;
}

CSHA1::Digest CSHA1::digestOfState(const std::array<std::uint32_t, 5>& state) {
    Digest digest;
    for (std::size_t i = 0; i < state.size(); ++i) {
        storeBigEndian(digest.data() + 4 * i, state[i]);
    }
    return digest;
}

// Pads and hashes whatever update left buffered, then wipes the chaining state. digest_ stays
// readable, but reset must be called before this object hashes another message.
void CSHA1::final() {
    std::array<std::uint8_t, 2 * blockSize> last;
    blocks_(state_.data(), last.data(), padLastBlocks(buffer_.data(), (bitCount_ >> 3) % blockSize, bitCount_, last));
    digest_ = digestOfState(state_);
    state_.fill(0);
    bitCount_ = 0;
    buffer_.fill(0);
}

CSHA1::Digest CSHA1::digestOf(std::string_view message) {
    CSHA1 sha1;
    sha1.update(message.data(), message.size());
    sha1.final();
    return sha1.digest_;
}

std::string CSHA1::hex(const Digest& digest) {
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string text(2 * digest.size(), '0');
    for (std::size_t i = 0; i < digest.size(); ++i) {
        text[2 * i] = hexDigits[digest[i] >> 4];
        text[2 * i + 1] = hexDigits[digest[i] & 15];
    }
    return text;
}

// Form 0 gives lowercase hex and form 1 the bytes in decimal separated by spaces, such as "10 255
// ..."; any other form yields an error text rather than throwing.
std::string CSHA1::reportHash(int form) const {
    std::string text;
    if (form == 0) {
        text = hex(digest_);
    } else if (form == 1) {
        for (const std::uint8_t byte : digest_) {
            if (!text.empty()) {
                text += ' ';
            }
            text += std::to_string(byte);
        }
    } else {
        text = "Error: Unknown report type!";
    }
    return text;
}

// out must have room for a whole digest; it receives the result of the last final().
void CSHA1::getHash(std::uint8_t* out) const { std::memcpy(out, digest_.data(), digest_.size()); }

#pragma once

// The link-file cipher: plain RC4 (no keystream bytes dropped).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// One keystream, applied to consecutive pieces of a text as they come: encrypting a text piece by
// piece gives the same bytes as encrypting it whole.
class Rc4Stream {
public:
    // Only the first 256 key bytes take part; an empty key leaves the identity permutation.
    explicit Rc4Stream(std::string_view key);
    // Encrypts (or decrypts, alike) the bytes in place, continuing the keystream.
    void apply(char* bytes, std::size_t count);

private:
    std::array<std::uint8_t, 256> s_{};
    std::uint8_t i_ = 0;
    std::uint8_t j_ = 0;
};

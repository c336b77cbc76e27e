/*
 * Implements the RC4 stream cipher. The constructor mixes the key into a byte permutation, and
 * apply steps the generator once per byte and XORs its output in. Encrypting and decrypting are
 * therefore the same call, and successive calls continue one keystream.
 */
#include "linkfile/rc4.h"

#include <numeric>
#include <utility>

Rc4Stream::Rc4Stream(std::string_view key) {
    std::iota(s_.begin(), s_.end(), std::uint8_t{0});
    if (key.empty()) return;
    std::uint8_t j = 0;
    std::size_t p = 0;
    for (std::size_t n = 0; n < s_.size(); ++n) {
        j = static_cast<std::uint8_t>(j + s_[n] + static_cast<std::uint8_t>(key[p]));
        std::swap(s_[n], s_[j]);
        if (++p == key.size()) p = 0;
    }
}

void Rc4Stream::apply(char* bytes, std::size_t count) {
    for (std::size_t n = 0; n < count; ++n) {
        i_ = static_cast<std::uint8_t>(i_ + 1);
        j_ = static_cast<std::uint8_t>(j_ + s_[i_]);
        std::swap(s_[i_], s_[j_]);
        bytes[n] =
            static_cast<char>(static_cast<std::uint8_t>(bytes[n]) ^ s_[static_cast<std::uint8_t>(s_[i_] + s_[j_])]);
    }
}

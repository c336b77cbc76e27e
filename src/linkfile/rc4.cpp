#include "linkfile/rc4.h"

#include <array>
#include <cstdint>
#include <new>
#include <numeric>
#include <utility>

namespace {

struct Rc4State {
    std::array<std::uint8_t, 256> s{};
    std::uint8_t i = 0;
    std::uint8_t j = 0;
};

Rc4State scheduleKey(std::string_view key) {
    Rc4State state;
    std::iota(state.s.begin(), state.s.end(), std::uint8_t{0});
    if (key.empty()) return state;
    std::uint8_t j = 0;
    std::size_t p = 0;
    for (std::size_t n = 0; n < state.s.size(); ++n) {
        j = static_cast<std::uint8_t>(j + state.s[n] + static_cast<std::uint8_t>(key[p]));
        std::swap(state.s[n], state.s[j]);
        if (++p == key.size()) p = 0;
    }
    return state;
}

}  // namespace

std::string rc4Transform(std::string_view data, std::string_view key) {
    if (data.empty()) return {};
    std::string result;
    try {
        result.assign(data);
    } catch (const std::bad_alloc&) {
        return {};
    }
    Rc4State state = scheduleKey(key);
    auto& s = state.s;
    for (char& byte : result) {
        state.i = static_cast<std::uint8_t>(state.i + 1);
        state.j = static_cast<std::uint8_t>(state.j + s[state.i]);
        std::swap(s[state.i], s[state.j]);
        byte = static_cast<char>(static_cast<std::uint8_t>(byte) ^ s[static_cast<std::uint8_t>(s[state.i] + s[state.j])]);
    }
    return result;
}

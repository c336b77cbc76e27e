#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace linkfile_testing {

// Bytes from pairs of hexadecimal digits.
inline std::string fromHex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    }
    return bytes;
}

}  // namespace linkfile_testing

#pragma once

#include <charconv>
#include <string_view>

// A whole command-line argument as a decimal number; false when anything else is in it.
template <typename Number>
bool parseNumberArgument(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

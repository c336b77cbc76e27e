#pragma once

// The colour scheme of the main window. The values are colour references: red in the low byte,
// green in the middle byte, blue in the high byte.

#include <QColor>

#include <cstdint>

namespace colours {
inline constexpr std::uint32_t windowBackground = 14732704;  // 160, 205, 224
inline constexpr std::uint32_t strip = 13408048;             // 48, 151, 204
inline constexpr std::uint32_t buttonText = 65280;           // green
inline constexpr std::uint32_t highlight = 255;              // red
inline constexpr std::uint32_t disabledText = 12632256;      // 192, 192, 192: a command that cannot run now
inline constexpr std::uint32_t white = 16777215;
inline constexpr std::uint32_t black = 0;
}  // namespace colours

constexpr QColor colourFromReference(std::uint32_t reference) {
    return QColor(static_cast<int>(reference & 0xFF), static_cast<int>((reference >> 8) & 0xFF),
                  static_cast<int>((reference >> 16) & 0xFF));
}

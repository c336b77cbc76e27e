#pragma once

// The three values that outlive every window: the title strip's font, the folder of the current
// batch conversion and the bytes of the file chosen in the decryption window.

#include <cstdint>
#include <memory>
#include <string>

// The font description the title strip draws with.
struct FontSpec {
    std::int32_t angle = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::int32_t pointSize = 0;
    std::string faceName;
};

// Owned by startProgram for the whole run; used on the user-interface thread only.
struct SharedState {
    std::unique_ptr<FontSpec> titleFont;
    std::string searchRootPath;
    std::string cipherFileBytes;
};

// 宋体 at 9 points, upright, no decorations; the main window makes it 10 points once created.
std::unique_ptr<FontSpec> createTitleFont();

// The end-of-program clean-up: releases the title font, then the search root and the cipher
// bytes when they hold anything.
void releaseSharedState(SharedState& state);

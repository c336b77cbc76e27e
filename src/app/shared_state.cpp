/*
 * Builds the title strip's font spec and frees the shared state's font and strings at program end.
 */
#include "app/shared_state.h"

std::unique_ptr<FontSpec> createTitleFont() {
    auto font = std::make_unique<FontSpec>();
    font->pointSize = 9;
    font->faceName = "宋体";
    return font;
}

void releaseSharedState(SharedState& state) {
    // Swapping with an empty string releases the capacity, not only the length.
    if (state.titleFont) std::string().swap(state.titleFont->faceName);
    state.titleFont.reset();
    if (!state.searchRootPath.empty()) std::string().swap(state.searchRootPath);
    if (!state.cipherFileBytes.empty()) std::string().swap(state.cipherFileBytes);
}

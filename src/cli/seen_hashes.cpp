#include "cli/seen_hashes.h"

#include <string_view>

namespace {

unsigned hexValue(char digit) {
    return digit <= '9' ? static_cast<unsigned>(digit - '0') : static_cast<unsigned>(digit - 'a' + 10);
}

}  // namespace

bool SeenHashes::firstSight(const TorrentFacts& facts) {
    // Lower-case hex digits, 40 of v1 or 64 of v2: the first 40 make the 20 bytes.
    const std::string_view hex = facts.infoHash.empty() ? facts.infoHashV2 : facts.infoHash;
    Digest digest{};
    for (std::size_t i = 0; i < digest.size() && 2 * i + 1 < hex.size(); ++i)
        digest[i] = static_cast<unsigned char>(hexValue(hex[2 * i]) << 4 | hexValue(hex[2 * i + 1]));
    return seen_.insert(digest).second;
}

#include "torrent/torrent_v2.h"

#include <openssl/evp.h>

namespace {

// Adds the files below one node of the tree; a file is a node whose key is the empty string. A key
// written twice counts once, with its last value.
bool addFileTree(const BencodeValue& node, std::uint64_t& total, std::size_t& count) {
    bool wellFormed = true;
    node.forEachDistinctEntry([&](const BencodeValue& key, const BencodeValue& child) {
        if (!wellFormed) return;
        if (!child.isDictionary()) {
            wellFormed = false;
        } else if (!key.bytes().empty()) {
            wellFormed = addFileTree(child, total, count);
        } else if (const BencodeValue length = child.lookup("length"); !length.isInteger() || length.integer() < 0) {
            wellFormed = false;
        } else {
            total += static_cast<std::uint64_t>(length.integer());  // absurd sums wrap instead of overflowing
            ++count;
        }
    });
    return wellFormed;
}

}  // namespace

bool hasV2Swarm(const BencodeValue& info) {
    const BencodeValue version = info.lookup("meta version");
    return version.isInteger() && version.integer() == 2;
}

bool isV2Only(const BencodeValue& info) { return hasV2Swarm(info) && !info.lookup("pieces"); }

std::string infoHashV2(std::string_view infoBytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(infoBytes.data(), infoBytes.size(), digest, &size, EVP_sha256(), nullptr) != 1) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * size);
    for (unsigned int i = 0; i < size; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

std::optional<FileTreeTotals> fileTreeTotals(const BencodeValue& info) {
    const BencodeValue tree = info.lookup("file tree");
    if (!tree.isDictionary()) return std::nullopt;
    std::uint64_t total = 0;
    std::size_t count = 0;
    if (!addFileTree(tree, total, count)) return std::nullopt;
    return FileTreeTotals{static_cast<std::int64_t>(total), count};
}

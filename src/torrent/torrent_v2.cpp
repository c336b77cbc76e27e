#include "torrent/torrent_v2.h"

#include "torrent/atom_cast.h"

#include <openssl/evp.h>

namespace {

// Adds the files below one node of the tree; a file is a node whose key is the empty string.
bool addFileTree(const CAtomDicti& node, std::uint64_t& total, std::size_t& count) {
    for (const auto& [key, value] : node.entriesRef()) {
        const CAtomDicti* child = asDict(value.get());
        if (!child) return false;
        if (!key.empty()) {
            if (!addFileTree(*child, total, count)) return false;
            continue;
        }
        const CAtomLong* length = asLong(child->lookup("length"));
        if (!length || length->number() < 0) return false;
        total += static_cast<std::uint64_t>(length->number());  // absurd sums wrap instead of overflowing
        ++count;
    }
    return true;
}

}  // namespace

bool hasV2Swarm(const CAtomDicti& info) {
    const CAtomLong* version = asLong(info.lookup("meta version"));
    return version && version->number() == 2;
}

bool isV2Only(const CAtomDicti& info) { return hasV2Swarm(info) && !info.lookup("pieces"); }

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

std::optional<FileTreeTotals> fileTreeTotals(const CAtomDicti& info) {
    const CAtomDicti* tree = asDict(info.lookup("file tree"));
    if (!tree) return std::nullopt;
    std::uint64_t total = 0;
    std::size_t count = 0;
    if (!addFileTree(*tree, total, count)) return std::nullopt;
    return FileTreeTotals{static_cast<std::int64_t>(total), count};
}

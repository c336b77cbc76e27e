/*
 * Recognises metainfo version 2 and hashes info bytes with SHA-256 into lowercase hex; a torrent
 * is v2-only when it declares version 2 without "pieces".
 */
#include "torrent/torrent_v2.h"

#include <openssl/evp.h>

bool hasV2Swarm(const BencodeValue& info) {
    const BencodeValue version = info.lookup("meta version");
    return version.isInteger() && version.integer() == 2;
}

bool isV2Only(const BencodeValue& info) { return hasV2Swarm(info) && !info.lookup("pieces"); }

std::string infoHashV2(std::string_view infoBytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // An empty string reports a failed digest.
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

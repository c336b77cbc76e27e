#pragma once

// The link-file cipher: plain RC4 (no keystream bytes dropped) over a whole byte string.

#include <string>
#include <string_view>

// Encrypts and decrypts alike; the result is as long as `data`. Every call starts a fresh
// keystream. Only the first 256 key bytes take part; an empty key leaves the identity permutation.
// An empty result when `data` is empty or its copy cannot be allocated.
std::string rc4Transform(std::string_view data, std::string_view key);

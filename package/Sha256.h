#pragma once
// SHA-256 over bytes handed in pieces, with libsodium.

#include <sodium.h>

#include <cstddef>
#include <string>

class TSha256 {
public:
    TSha256();
    void Update(const void *bytes, std::size_t size);
    // 64 lower-case hex digits; the hash is finished then.
    std::string HexDigest();

private:
    crypto_hash_sha256_state FState{};
};

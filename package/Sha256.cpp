/*
 * Wraps libsodium's streaming SHA-256: construct, Update for each piece in order, then HexDigest
 * once.
 */
#include "package/Sha256.h"

#include <array>
#include <stdexcept>

TSha256::TSha256()
{
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot be initialised");
    crypto_hash_sha256_init(&FState);
}

void TSha256::Update(const void *bytes, std::size_t size)
{
    crypto_hash_sha256_update(&FState, static_cast<const unsigned char *>(bytes), size);
}

std::string TSha256::HexDigest()
{
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256_final(&FState, digest.data());
    std::array<char, crypto_hash_sha256_BYTES * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    return hex.data();
}

#pragma once
// Ed25519 signatures of package files and the three text files that carry
// them, with libsodium: a key pair from "kvn keygen" (NAME.key, NAME.pub) and
// a signature beside the package (PACKAGE.kvn.sig). The package itself never
// changes.
//
// Every file is ASCII text of three lines, each ending in a line feed:
//
//   korvana-public-key 1              korvana-secret-key 1
//   key-id 0123456789abcdef           key-id 0123456789abcdef
//   public-key <64 hex digits>        secret-key <128 hex digits>
//
//   korvana-signature 1
//   key-id 0123456789abcdef
//   signature <128 hex digits>
//
// The first line names the kind and its version. The key id is the first 8
// bytes of the SHA-256 of the 32-byte public key; the secret key is
// libsodium's 64 bytes (seed, then public key); the signature is Ed25519 over
// the whole package file. Hex digits are lower case; nothing else is taken.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::size_t PublicKeySize = 32;
inline constexpr std::size_t SecretKeySize = 64;
inline constexpr std::size_t SignatureSize = 64;
// Every file of the three kinds is shorter; a longer one is not read.
inline constexpr std::size_t SignatureFileLimit = 1024;

struct TPublicKey {
    std::array<std::uint8_t, PublicKeySize> Bytes{};
    std::string Id;  // 16 hex digits
};

struct TSecretKey {
    std::array<std::uint8_t, SecretKeySize> Bytes{};
    std::string Id;  // of its public half
};

struct TKeyPair {
    TPublicKey Public;
    TSecretKey Secret;
};

struct TSignature {
    std::string KeyId;
    std::array<std::uint8_t, SignatureSize> Bytes{};
};

// The key id of a public key.
std::string KeyIdOf(const std::array<std::uint8_t, PublicKeySize> &publicKey);

// A new key pair from the system's random source.
TKeyPair MakeKeyPair();

std::string FormatPublicKey(const TPublicKey &key);
std::string FormatSecretKey(const TSecretKey &key);
std::string FormatSignature(const TSignature &signature);

// The parsers take exactly the form above. A key whose id does not belong to
// it, or a secret key whose halves do not belong together, is malformed.
// Nothing, with error set, for anything else.
std::optional<TPublicKey> ParsePublicKey(std::string_view text, std::string &error);
std::optional<TSecretKey> ParseSecretKey(std::string_view text, std::string &error);
std::optional<TSignature> ParseSignature(std::string_view text, std::string &error);

TSignature SignBytes(const TSecretKey &key, std::string_view message);
// True when signature was made by key over exactly these bytes.
bool SignatureMatches(const TPublicKey &key, const TSignature &signature, std::string_view message);

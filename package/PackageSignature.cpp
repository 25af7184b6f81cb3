/*
 * Converts keys and signatures to their text files and back, and makes and checks signatures with
 * libsodium. The formatters share File and the parsers share SplitFile, which checks the frame of
 * three lines before a parser decodes its own value with ReadHex. The key parsers then work out
 * the id from the key bytes and refuse a file that names another; a parsed signature carries only
 * the id its file claims, since no key is at hand to compare. The functions that hash, sign,
 * verify or make keys call InitSodium first, so callers need no setup.
 */
#include "package/PackageSignature.h"

#include <sodium.h>

#include <stdexcept>

namespace {

constexpr std::size_t KeyIdBytes = 8;
constexpr const char *PublicKeyHeader = "korvana-public-key 1";
constexpr const char *SecretKeyHeader = "korvana-secret-key 1";
constexpr const char *SignatureHeader = "korvana-signature 1";

// sodium_init returns 0 the first time and 1 when the library is already set up, so only a
// negative result is a failure.
void InitSodium()
{
    // Safe to call from any thread, any number of times.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot be initialised");
}

std::string Hex(const std::uint8_t *bytes, std::size_t size)
{
    // sodium_bin2hex also writes a terminating zero and needs room for it: 8 bytes take 17
    // characters, and pop_back leaves the 16 digits.
    std::string text(2 * size + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), bytes, size);
    text.pop_back();
    return text;
}

// Exactly 2 * size lower-case hex digits.
bool ReadHex(std::string_view text, std::uint8_t *bytes, std::size_t size)
{
    if (text.size() != 2 * size)
        return false;
    // sodium_hex2bin would take upper-case digits too. Refusing them here gives each value a
    // single spelling, which lets key ids be compared as plain strings.
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    std::size_t written = 0;
    return sodium_hex2bin(bytes, size, text.data(), text.size(), nullptr, &written, nullptr) == 0
           && written == size;
}

// The three lines of a file: its header, "key-id ID" and "FIELD HEX".
struct TFileLines {
    // Both views point into the text handed to SplitFile, so they may be used only while that text
    // lives.
    std::string_view KeyId;
    std::string_view Value;
};

std::optional<TFileLines> SplitFile(std::string_view text, const char *header, const char *field,
                                    const char *kind, std::string &error)
{
    if (text.size() > SignatureFileLimit) {
        error =
            std::string("not a ") + kind + ": longer than " + std::to_string(SignatureFileLimit) + " bytes";
        return std::nullopt;
    }
    std::string_view lines[3];
    // Each pass cuts one line off the front of text, so a third line without its line feed fails
    // here. A carriage return stays part of its line, and a file with CRLF line ends is therefore
    // refused at the header comparison.
    for (std::string_view &line : lines) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            error =
                std::string("not a ") + kind + ": it has fewer than three lines, each ending in a line feed";
            return std::nullopt;
        }
        line = text.substr(0, end);
        text.remove_prefix(end + 1);
    }
    // Even one extra empty line counts as something that follows.
    if (!text.empty()) {
        error = std::string("not a ") + kind + ": something follows its third line";
        return std::nullopt;
    }
    if (lines[0] != header) {
        error = std::string("not a ") + kind + ": its first line is not '" + header + "'";
        return std::nullopt;
    }
    // The prefixes include their single space. A second space would stay in the value and be
    // refused as a non-hex character.
    const std::string keyIdPrefix = "key-id ";
    const std::string valuePrefix = std::string(field) + " ";
    if (!lines[1].starts_with(keyIdPrefix) || !lines[2].starts_with(valuePrefix)) {
        error = std::string("not a ") + kind + ": its lines are not 'key-id' and '" + field + "'";
        return std::nullopt;
    }
    TFileLines parts{lines[1].substr(keyIdPrefix.size()), lines[2].substr(valuePrefix.size())};
    // The decoded id is thrown away: the call only checks its form, and the id is used as text
    // from here on.
    std::uint8_t id[KeyIdBytes];
    if (!ReadHex(parts.KeyId, id, sizeof id)) {
        error = std::string("not a ") + kind + ": its key id is not 16 lower-case hex digits";
        return std::nullopt;
    }
    return parts;
}

// The counterpart of SplitFile: a change to the layout here must be made there too, or the parsers
// refuse what the formatters write.
std::string File(const char *header, const std::string &keyId, const char *field, const std::string &hex)
{
    return std::string(header) + "\nkey-id " + keyId + "\n" + field + " " + hex + "\n";
}

}  // namespace

std::string KeyIdOf(const std::array<std::uint8_t, PublicKeySize> &publicKey)
{
    InitSodium();
    std::uint8_t digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, publicKey.data(), publicKey.size());
    // Only the first 8 of the digest's 32 bytes are used, which makes 16 hex digits.
    return Hex(digest, KeyIdBytes);
}

TKeyPair MakeKeyPair()
{
    // libsodium gets bare pointers to these arrays and writes its own sizes through them, so a
    // constant that differed would overrun an array. The check stops the build instead.
    static_assert(PublicKeySize == crypto_sign_PUBLICKEYBYTES && SecretKeySize == crypto_sign_SECRETKEYBYTES
                  && SignatureSize == crypto_sign_BYTES);
    InitSodium();
    TKeyPair pair;
    crypto_sign_keypair(pair.Public.Bytes.data(), pair.Secret.Bytes.data());
    pair.Public.Id = KeyIdOf(pair.Public.Bytes);
    // Both halves carry the id of the public key, so a signature made with the secret key names
    // the public key that verifies it.
    pair.Secret.Id = pair.Public.Id;
    return pair;
}

std::string FormatPublicKey(const TPublicKey &key)
{
    return File(PublicKeyHeader, key.Id, "public-key", Hex(key.Bytes.data(), key.Bytes.size()));
}

std::string FormatSecretKey(const TSecretKey &key)
{
    return File(SecretKeyHeader, key.Id, "secret-key", Hex(key.Bytes.data(), key.Bytes.size()));
}

std::string FormatSignature(const TSignature &signature)
{
    return File(SignatureHeader, signature.KeyId, "signature",
                Hex(signature.Bytes.data(), signature.Bytes.size()));
}

std::optional<TPublicKey> ParsePublicKey(std::string_view text, std::string &error)
{
    const auto parts = SplitFile(text, PublicKeyHeader, "public-key", "public key", error);
    if (!parts)
        return std::nullopt;
    TPublicKey key;
    if (!ReadHex(parts->Value, key.Bytes.data(), key.Bytes.size())) {
        error = "not a public key: the key is not 64 lower-case hex digits";
        return std::nullopt;
    }
    key.Id = KeyIdOf(key.Bytes);
    // The id kept in the key is the computed one; the id in the file only has to agree with it.
    if (parts->KeyId != key.Id) {
        error = "not a public key: its key id is not the key's (" + key.Id + ")";
        return std::nullopt;
    }
    return key;
}

std::optional<TSecretKey> ParseSecretKey(std::string_view text, std::string &error)
{
    const auto parts = SplitFile(text, SecretKeyHeader, "secret-key", "secret key", error);
    if (!parts)
        return std::nullopt;
    TSecretKey key;
    if (!ReadHex(parts->Value, key.Bytes.data(), key.Bytes.size())) {
        error = "not a secret key: the key is not 128 lower-case hex digits";
        sodium_memzero(key.Bytes.data(), key.Bytes.size());
        return std::nullopt;
    }
    // The public half must be the one the seed makes.
    InitSodium();
    std::array<std::uint8_t, PublicKeySize> derived{};
    std::array<std::uint8_t, SecretKeySize> expanded{};
    // Only the first 32 bytes of the key, the seed, are read here. They yield the full 64 bytes
    // again, so a stored public half that was altered shows up as a difference in the comparison
    // below.
    crypto_sign_seed_keypair(derived.data(), expanded.data(), key.Bytes.data());
    // sodium_memcmp takes the same time wherever the bytes differ, unlike memcmp, which suits
    // secret data.
    const bool matches = sodium_memcmp(expanded.data(), key.Bytes.data(), expanded.size()) == 0;
    // expanded is a second copy of a secret key. It is wiped before any return, with a call the
    // compiler may not drop as a dead store.
    sodium_memzero(expanded.data(), expanded.size());
    key.Id = KeyIdOf(derived);
    if (!matches || parts->KeyId != key.Id) {
        error = "not a secret key: its halves or its key id do not belong together";
        sodium_memzero(key.Bytes.data(), key.Bytes.size());
        return std::nullopt;
    }
    return key;
}

std::optional<TSignature> ParseSignature(std::string_view text, std::string &error)
{
    const auto parts = SplitFile(text, SignatureHeader, "signature", "signature", error);
    if (!parts)
        return std::nullopt;
    TSignature signature;
    // Copied because the view ends with text. The id is a claim until a key with that id verifies
    // the signature.
    signature.KeyId = std::string(parts->KeyId);
    if (!ReadHex(parts->Value, signature.Bytes.data(), signature.Bytes.size())) {
        error = "not a signature: the signature is not 128 lower-case hex digits";
        return std::nullopt;
    }
    return signature;
}

TSignature SignBytes(const TSecretKey &key, std::string_view message)
{
    InitSodium();
    TSignature signature;
    signature.KeyId = key.Id;
    // The null pointer stands for the signature's length, which is not needed: an Ed25519
    // signature is 64 bytes for a message of any length.
    crypto_sign_detached(signature.Bytes.data(), nullptr,
                         reinterpret_cast<const unsigned char *>(message.data()), message.size(),
                         key.Bytes.data());
    return signature;
}

bool SignatureMatches(const TPublicKey &key, const TSignature &signature, std::string_view message)
{
    InitSodium();
    // The key ids are not compared here: the caller picks the key by id first. libsodium returns 0
    // for a match and -1 otherwise.
    return crypto_sign_verify_detached(signature.Bytes.data(),
                                       reinterpret_cast<const unsigned char *>(message.data()),
                                       message.size(), key.Bytes.data())
           == 0;
}

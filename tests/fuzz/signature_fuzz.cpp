// Any bytes as a signature file, a public key and a secret key: each parser
// either refuses them with a reason or takes exactly the canonical form, and
// a taken signature is checked against a fixed key without fault.
#include "package/PackageSignature.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The key a stored input may have been signed with: the public key of the
// seed 00 01 .. 1F, as the corpus's good signature file was made.
const TPublicKey &FixedKey()
{
    static const TPublicKey key = [] {
        TPublicKey fixed;
        const std::string_view hex = "03a107bff3ce10be1d70dd18e74bc09967e4d6309ba50d5f1ddc8664125531b8";
        for (std::size_t i = 0; i < fixed.Bytes.size(); ++i)
            fixed.Bytes[i] =
                static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(2 * i, 2)), nullptr, 16));
        fixed.Id = KeyIdOf(fixed.Bytes);
        return fixed;
    }();
    return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::string error;

    if (const auto signature = ParseSignature(text, error)) {
        Check(FormatSignature(*signature) == text);
        Check(signature->KeyId.size() == 16);
        (void)SignatureMatches(FixedKey(), *signature, "korvana");
    } else {
        Check(!error.empty());
    }

    error.clear();
    if (const auto key = ParsePublicKey(text, error)) {
        Check(FormatPublicKey(*key) == text);
        Check(key->Id == KeyIdOf(key->Bytes));
    } else {
        Check(!error.empty());
    }

    error.clear();
    if (const auto key = ParseSecretKey(text, error))
        Check(FormatSecretKey(*key) == text);
    else
        Check(!error.empty());
    return 0;
}

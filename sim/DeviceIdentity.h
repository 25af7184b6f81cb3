#pragma once
// What the device tells about itself through "G01".."G07": five identity items
// in Windows-1251 and the 16-byte key it scrambles them with.

#include <array>
#include <cstdint>
#include <string>

inline constexpr std::size_t IdentityKeyLength = 16;
inline constexpr std::size_t IdentityItemMaxLength = 16;

using TIdentityKey = std::array<std::uint8_t, IdentityKeyLength>;

struct TDeviceIdentity {
    std::string Name;          // "G01"
    std::string Manufacturer;  // "G02"
    std::string Date;          // "G03"
    std::string Batch;         // "G04"
    std::string SerialNumber;  // "G05"
    TIdentityKey Key{};        // "G07"

    // A device named "Корвана-М2" of "НПП Сигнал". Its key has bit 7 set in
    // every byte, holds 0x98 (unassigned in Windows-1251, so it can only show
    // up through a wrong unscrambling) and differs from every item byte at the
    // same position, so no scrambled byte becomes 0x00 and cuts the answer.
    static TDeviceIdentity Defaults();

    // Item 1..5, empty for any other number.
    const std::string &Item(int number) const;
};

// Byte k of the item XOR byte k of the key; the item is cut to 16 bytes.
std::string ScrambleItem(const std::string &item, const TIdentityKey &key);

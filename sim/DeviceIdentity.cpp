/*
 * Supplies the identity a device reports by default, looks its items up by number and masks them
 * with the key before they are sent.
 */
#include "sim/DeviceIdentity.h"

#include "protocol/Cp1251.h"

TDeviceIdentity TDeviceIdentity::Defaults()
{
    TDeviceIdentity identity;
    identity.Name = Utf8ToCp1251("Корвана-М2");
    identity.Manufacturer = Utf8ToCp1251("НПП Сигнал");
    identity.Date = "20.12.2026";
    identity.Batch = Utf8ToCp1251("П-0042");
    identity.SerialNumber = "000123456";
    identity.Key = {0x98, 0xA5, 0xB7, 0xC3, 0x91, 0x8E, 0xF6, 0xD4,
                    0xAB, 0x9C, 0x85, 0xE7, 0xB2, 0x99, 0xC4, 0xFA};
    return identity;
}

const std::string &TDeviceIdentity::Item(int number) const
{
    // A static empty string gives the default case something to refer to after the call returns.
    static const std::string none;
    switch (number) {
    case 1: return Name;
    case 2: return Manufacturer;
    case 3: return Date;
    case 4: return Batch;
    case 5: return SerialNumber;
    default: return none;
    }
}

std::string ScrambleItem(const std::string &item, const TIdentityKey &key)
{
    // The cut to 16 bytes also keeps k inside the 16-byte key.
    std::string scrambled = item.substr(0, IdentityItemMaxLength);
    for (std::size_t k = 0; k < scrambled.size(); ++k)
        scrambled[k] = static_cast<char>(static_cast<std::uint8_t>(scrambled[k]) ^ key[k]);
    return scrambled;
}

#include "sim/DeviceModel.h"

#include <utility>

namespace {

constexpr int KeyItem = 7;

}  // namespace

TDeviceModel::TDeviceModel(TDeviceIdentity identity) : FIdentity(std::move(identity)) {}

std::string TDeviceModel::AnswerData(const TDeviceRequest &request) const
{
    if (request.Command != CommandIdentity || request.Data.empty())
        return Acknowledge;
    const int item = static_cast<std::uint8_t>(request.Data[0]);
    if (item == KeyItem)
        return std::string(FIdentity.Key.begin(), FIdentity.Key.end());
    if (item < 1 || item > 5)
        return Acknowledge;
    std::string scrambled = ScrambleItem(FIdentity.Item(item), FIdentity.Key);
    // The tool reads an answer up to its first 0x00 and, when the packet holds
    // fewer than 16 data bytes, on into the mask bytes, which would add stray
    // characters to a short item. A trailing data byte 0x00 ends the text exactly
    // there (it goes out as 0x80 and decodes back to 0x00).
    if (scrambled.size() < IdentityItemMaxLength)
        scrambled.push_back('\0');
    return scrambled;
}

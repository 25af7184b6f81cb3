#include "sim/AnswerEncoder.h"

#include "protocol/LPACKET.h"
#include "protocol/WireFormat.h"

namespace {

// The checksum of an encoded packet (no frame prefix) from its bytes 2..end.
std::uint8_t ChecksumOfWire(const std::string &wire)
{
    return PacketChecksum(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t *>(wire.data()) + 1, wire.size() - 1));
}

}  // namespace

TAnswerEncoder::TAnswerEncoder() : FPacket(std::make_unique<TLPacket>())
{
    ResetPacketRecord(*FPacket);
}

std::string TAnswerEncoder::Encode(std::uint16_t from, std::uint8_t command, const std::string &data,
                                   bool badChecksum)
{
    std::string payload = data.substr(0, MaxDataBytes);
    if (payload.empty())
        payload.push_back('\0');

    const bool shortCommand = (command & ShortCommandBit) != 0;
    // BuildPacket chooses short or long on bit 0x20 alone: encode long, then patch.
    const auto encodedCommand =
        shortCommand ? static_cast<std::uint8_t>(command & ~ShortCommandBit) : command;
    BuildPacket(*FPacket, from, encodedCommand, payload);
    std::string wire = GetWireText(*FPacket);
    if (shortCommand) {
        wire[3] = static_cast<char>(command | HighBit);
        wire[0] = static_cast<char>(ChecksumOfWire(wire));
    }
    if (badChecksum) {
        const auto good = static_cast<std::uint8_t>(wire[0]);
        wire[0] = static_cast<char>(good == 0xFF ? 0x01 : good + 1);
    }
    return std::string(FramePrefix) + wire;
}

std::string TAnswerEncoder::EncodeShort(std::uint16_t from, std::uint8_t command)
{
    // Bit 0x20 set and bit 7 clear: the receiver ends the packet at byte 4.
    const auto shortCommand = static_cast<std::uint8_t>((command | ShortCommandBit) & ~HighBit);
    ClearPacket(*FPacket);
    BuildPacket(*FPacket, from, shortCommand, std::string());
    return std::string(FramePrefix) + GetWireText(*FPacket);
}

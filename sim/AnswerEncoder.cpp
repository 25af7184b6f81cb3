#include "sim/AnswerEncoder.h"

#include "protocol/LPACKET.h"

namespace {

constexpr std::uint8_t ShortCommandBit = 0x20;
constexpr std::uint8_t HighBit = 0x80;

} // namespace

AnswerEncoder::AnswerEncoder() : m_packet(std::make_unique<TLPacket>())
{
    ResetPacketRecord(*m_packet);
}

std::uint8_t WireChecksum(const std::string &wire)
{
    unsigned sum = 0;
    for (std::size_t i = 1; i < wire.size(); ++i)
        sum += static_cast<std::uint8_t>(wire[i]);
    const auto s = static_cast<std::uint8_t>(sum & 0xFF);
    return s == 0 ? 1 : s;
}

std::string AnswerEncoder::Encode(std::uint16_t from, std::uint8_t command, const std::string &data,
                                  bool badChecksum)
{
    std::string payload = data.substr(0, MaxDataBytes);
    if (payload.empty())
        payload.push_back('\0');

    const bool shortCommand = (command & ShortCommandBit) != 0;
    // BuildPacket chooses short or long on bit 0x20 alone: encode long, then patch.
    const auto encodedCommand =
        shortCommand ? static_cast<std::uint8_t>(command & ~ShortCommandBit) : command;
    BuildPacket(*m_packet, from, encodedCommand, payload);
    std::string wire = GetWireText(*m_packet);
    if (shortCommand) {
        wire[3] = static_cast<char>(command | HighBit);
        wire[0] = static_cast<char>(WireChecksum(wire));
    }
    if (badChecksum) {
        const auto good = static_cast<std::uint8_t>(wire[0]);
        wire[0] = static_cast<char>(good == 0xFF ? 0x01 : good + 1);
    }
    return std::string(1, '\0') + wire;
}

#pragma once
// Helpers shared by the protocol suites: packets as byte strings, and a
// record on the heap (each record holds a megabyte of FIFO).

#include "protocol/LPACKET.h"
#include "tests/support/HexBytes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline std::string Text(const std::vector<std::uint8_t> &bytes)
{
    return {bytes.begin(), bytes.end()};
}

inline std::vector<std::uint8_t> Wire(const TLPacket &packet)
{
    return {packet.WireText.begin(), packet.WireText.end()};
}

inline std::unique_ptr<TLPacket> FreshRecord()
{
    auto record = std::make_unique<TLPacket>();
    ResetPacketRecord(*record);
    return record;
}

inline void Push(TLPacket &packet, const std::vector<std::uint8_t> &bytes)
{
    for (const auto b : bytes)
        FifoPush(packet.Fifo, b);
}

#pragma once
// Helpers shared by the protocol suites: byte strings from hex text, and a
// record on the heap (each record holds a megabyte of FIFO).

#include "protocol/LPACKET.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline std::vector<std::uint8_t> Bytes(std::string_view hex)
{
    std::vector<std::uint8_t> out;
    std::string digits;
    for (const char c : hex)
        if (c != ' ')
            digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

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

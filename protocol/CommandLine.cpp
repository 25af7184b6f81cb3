/*
 * Turns a typed line into a framed request: the line is cut at fixed positions, its fields go
 * through the packet encoder, and the prefix is put before the encoded bytes.
 */
#include "protocol/CommandLine.h"

#include "protocol/HexText.h"
#include "protocol/LPACKET.h"
#include "protocol/WireFormat.h"

namespace {
constexpr std::size_t AddressLength = 4;
constexpr std::size_t CommandPos = 4;
constexpr std::size_t DataPos = 5;
constexpr std::size_t MaxDataChars = 255;
}  // namespace

TCommandLine ParseCommandLine(std::string_view line)
{
    TCommandLine parsed;
    // Only this cut needs no size test, because substr throws when its start lies past the end.
    parsed.Address = HexToWord(line.substr(0, AddressLength));
    if (line.size() > CommandPos)
        parsed.Command = static_cast<std::uint8_t>(line[CommandPos]);
    if (line.size() > DataPos) {
        const std::string_view data = line.substr(DataPos, MaxDataChars);
        // A full 255 characters make 127 bytes, as the last one has no partner.
        for (std::size_t k = 0; k + 1 < data.size(); k += 2)
            parsed.Data += static_cast<char>(HexToByte(data.substr(k, 2)));
    }
    return parsed;
}

std::string FramedRequest(TLPacket &packet, std::string_view line, bool commutator)
{
    const TCommandLine request = ParseCommandLine(line);
    BuildPacket(packet, request.Address, request.Command, request.Data);
    std::string frame(RequestPrefix(commutator));
    frame += GetWireText(packet);
    return frame;
}

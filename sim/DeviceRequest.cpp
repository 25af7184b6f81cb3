/*
 * Copies a decoded packet's address, command and data into a request, and builds the names under
 * which the report lists it.
 */
#include "sim/DeviceRequest.h"

#include "protocol/HexText.h"
#include "protocol/WireFormat.h"

TDeviceRequest ReadRequest(const TLPacket &packet)
{
    TDeviceRequest request;
    // High byte first: 0x09 and 0x01 give 0x0901.
    request.Address = static_cast<std::uint16_t>((packet.Bytes[2] << 8) | packet.Bytes[3]);
    request.Command = packet.Bytes[CommandBytePos];
    const std::uint8_t lengthByte = packet.Bytes[5];
    if ((lengthByte & HighBit) != 0) {
        // The low bits hold the count less one, so a long packet carries at least one byte.
        const int count = (lengthByte & DataCountBits) + 1;
        for (int k = 1; k <= count; ++k)
            request.Data.push_back(static_cast<char>(packet.Bytes[5 + k]));
    }
    return request;
}

std::string CommandName(std::uint8_t command)
{
    // Space, 0x20, is left out and shows as "0x20".
    if (command > 0x20 && command < 0x7F)
        return std::string(1, static_cast<char>(command));
    return "0x" + ByteToHex(command);
}

std::string RequestName(const TDeviceRequest &request)
{
    std::string name = CommandName(request.Command);
    if (request.Command == CommandBlock)
        return name;
    for (char c : request.Data)
        name += ByteToHex(static_cast<std::uint8_t>(c));
    return name;
}

#pragma once
// One request as the device sees it, read out of a packet record that the
// receiver has just completed.

#include "protocol/LPACKET.h"

#include <cstdint>
#include <string>

struct TDeviceRequest {
    std::uint16_t Address = 0;
    std::uint8_t Command = 0;  // bit 7 already cleared by the receiver
    std::string Data;          // empty for a short packet
};

// The record must hold a decoded packet (PacketReady set). A short packet has
// no length byte (byte 5 stays 0 from the frame start), a long one always has
// bit 7 of its length byte set; that is how the two are told apart here.
TDeviceRequest ReadRequest(const TLPacket &packet);

// How a command byte is named in the report: the letter itself when it is
// printable ASCII, "0x27" style otherwise.
std::string CommandName(std::uint8_t command);

// The letter followed by the data in upper-case hex ("H05", "G07", "j");
// firmware blocks ("N") are named by their letter alone, their data go to the image.
std::string RequestName(const TDeviceRequest &request);

// The command letters the device knows.
inline constexpr std::uint8_t CommandBlock = 'N';
inline constexpr std::uint8_t CommandParameters = 'I';
inline constexpr std::uint8_t CommandIdentity = 'G';

#pragma once
// The packet protocol shared with the device: the packet record, its encoder
// and the receiver that assembles packets from the byte stream.
//
// On the line 0x00 starts a packet. A short packet (command with bit 0x20) is
// checksum, address high, address low, command. A long packet adds a length
// byte, 1..16 data bytes sent with bit 7 set, and one or two mask bytes that
// carry the data bytes' original bit 7. The bits and sizes are in WireFormat.h.

#include "protocol/ByteFifo.h"
#include "protocol/WireFormat.h"

#include <cstdint>
#include <string>

// Packet bytes numbered 1..23 as on the wire: Bytes[1] is the checksum.
struct TPacketBytes {
    std::uint8_t Data[23];
    std::uint8_t &operator[](int k) { return Data[k - 1]; }
    const std::uint8_t &operator[](int k) const { return Data[k - 1]; }
};

struct TLPacket {
    // The packet and its texts.
    TPacketBytes Bytes;
    std::string WireText;     // encoded packet, WireLength bytes, ready to write
    std::int32_t WireLength;  // 4 for a short packet, n + 5 + m for a long one
    std::string CharText;     // received packet, one character per byte
    std::string HexText;      // received packet as "CS-ADDR-CM-LN-DATA..."
    std::int32_t Spare1;
    std::int32_t Spare2;
    // The receiver.
    TByteFifo Fifo;
    bool PacketReady;
    bool IsAnswer;
    bool IsOther;
    bool FrameToggle;
    std::uint8_t BytePos;
    std::uint8_t RxIndex;
    std::uint8_t RxExpected;
    std::uint8_t RxCount;
    std::uint8_t RxLastByte;
    std::int32_t BadAnswerCount;
    std::int32_t BadOtherCount;
    std::int32_t GoodAnswerCount;
    std::int32_t GoodOtherCount;
};

// The three records of the run: outgoing packet, incoming assembler, and a copy
// of the last complete incoming packet. Static storage, zero at start-up.
extern TLPacket SendPacket;
extern TLPacket RxPacket;
extern TLPacket LastPacket;

// Resets every field of a record to its start-up state (tests and tools use
// their own records; the program's three start at zero by static storage).
void ResetPacketRecord(TLPacket &packet);
// The same for every field but the FIFO's buffer, which is left unwritten:
// a record that nobody dumps needs only the bytes below WriteCount defined,
// and its megabyte then takes memory only as far as bytes arrive.
void ResetPacketState(TLPacket &packet);

// --- encoder ---
// Bytes 1..23 := 0, CharText and HexText emptied; nothing else changes.
void ClearPacket(TLPacket &packet);
// Fills address, command and 1..16 data bytes (other sizes copy nothing),
// then encodes. Bytes it does not write keep their earlier contents.
void BuildPacket(TLPacket &packet, std::uint16_t address, std::uint8_t command, const std::string &data);
void EncodePacket(TLPacket &packet);
void EncodeShortPacket(TLPacket &packet);
std::string GetWireText(const TLPacket &packet);
std::int32_t GetWireLength(const TLPacket &packet);

// --- receiver ---
// The answering addresses: 0x0901, 0x0902, 0x0101, 0x0102.
bool IsAnsweringAddress(std::uint8_t high, std::uint8_t low);
// Takes bytes from the record's FIFO until it is empty or one packet is
// complete. The record is in one of three phases:
//   waiting    (RxIndex 0, at start-up): bytes are dropped until a frame start;
//   collecting (RxIndex 1..23, after a frame start): bytes are stored until
//              the packet's length is reached; a frame start begins afresh;
//   complete   (RxIndex back to 0, PacketReady set): the call returns at once
//              and the bytes behind the packet stay queued; from here the
//              record waits again, and the next frame start erases the packet.
void AssemblePacket(TLPacket &packet);
bool PacketChecksumOk(const TLPacket &packet);
void DecodePacket(TLPacket &packet);
// The copy the terminal takes of a ready packet: every field except the FIFO's
// counts and the four checksum counters; PacketReady arrives cleared.
void CopyReceivedPacket(const TLPacket &from, TLPacket &to);

#include "protocol/LPACKET.h"

#include "protocol/HexText.h"

#include <algorithm>
#include <cstring>

TLPacket SendPacket;
TLPacket RxPacket;
TLPacket LastPacket;

namespace {

// The checksum over bytes 2..last.
std::uint8_t ChecksumOf(const TPacketBytes &bytes, int last)
{
    // Starting at byte 2, a last byte of 23 makes 22 bytes to sum.
    return PacketChecksum(std::span<const std::uint8_t>(&bytes[2], static_cast<std::size_t>(last - 1)));
}

void SetWireText(TLPacket &packet, int length)
{
    packet.WireText.assign(reinterpret_cast<const char *>(packet.Bytes.Data),
                           static_cast<std::size_t>(length));
    packet.WireLength = length;
}

// Data bytes of the length byte's low nibble.
int DataCount(std::uint8_t lengthByte)
{
    return (lengthByte & DataCountBits) + 1;
}

// Moves the receiver's byte counter on: a frame start sets it to 2, and 24 is followed by 1.
void AdvanceBytePos(TLPacket &packet, std::uint8_t c)
{
    if (c == FrameStart)
        packet.BytePos = 2;
    else
        packet.BytePos = packet.BytePos >= 24 ? 1 : static_cast<std::uint8_t>(packet.BytePos + 1);
}

}  // namespace

void ResetPacketRecord(TLPacket &packet)
{
    std::memset(packet.Fifo.Buffer, 0, sizeof packet.Fifo.Buffer);
    ResetPacketState(packet);
}

void ResetPacketState(TLPacket &packet)
{
    std::memset(packet.Bytes.Data, 0, sizeof packet.Bytes.Data);
    packet.WireText.clear();
    packet.WireLength = 0;
    packet.CharText.clear();
    packet.HexText.clear();
    packet.Spare1 = 0;
    packet.Spare2 = 0;
    FifoClear(packet.Fifo);
    packet.PacketReady = false;
    packet.IsAnswer = false;
    packet.IsOther = false;
    packet.FrameToggle = false;
    packet.BytePos = 0;
    packet.RxIndex = 0;
    packet.RxExpected = 0;
    packet.RxCount = 0;
    packet.RxLastByte = 0;
    packet.BadAnswerCount = 0;
    packet.BadOtherCount = 0;
    packet.GoodAnswerCount = 0;
    packet.GoodOtherCount = 0;
}

void ClearPacket(TLPacket &packet)
{
    std::memset(packet.Bytes.Data, 0, sizeof packet.Bytes.Data);
    packet.CharText.clear();
    packet.HexText.clear();
}

void BuildPacket(TLPacket &packet, std::uint16_t address, std::uint8_t command, const std::string &data)
{
    packet.Bytes[2] = static_cast<std::uint8_t>(address >> 8);
    packet.Bytes[3] = static_cast<std::uint8_t>(address & 0xFF);
    packet.Bytes[4] = command;
    packet.Bytes[5] = 0;
    // Outside 1..16 bytes nothing is copied: the packet keeps whatever byte 6 holds.
    if (!data.empty() && data.size() <= MaxDataBytes) {
        // The count is stored minus 1, so 16 bytes give 0x0F and fit the low nibble.
        packet.Bytes[5] = static_cast<std::uint8_t>(data.size() - 1);
        for (std::size_t k = 1; k <= data.size(); ++k)
            packet.Bytes[5 + static_cast<int>(k)] = static_cast<std::uint8_t>(data[k - 1]);
    }
    EncodePacket(packet);
}

void EncodePacket(TLPacket &packet)
{
    // The record itself is rewritten, so the data bytes must be filled in afresh before each
    // encoding. Encoding 0x05 leaves 0x85, and a second run would take that bit 7 for data and
    // record it in the mask.
    TPacketBytes &b = packet.Bytes;
    if (b[4] & ShortCommandBit) {
        EncodeShortPacket(packet);
        return;
    }
    const int n = DataCount(b[5]);
    const int m = n <= 8 ? 1 : 2;
    packet.WireText.clear();
    b[5] = static_cast<std::uint8_t>(b[5] | HighBit);

    const int mask1 = n + 6;
    const int mask2 = n + 7;
    // Clears what an earlier, longer packet left behind. The masks are built by OR and need to
    // start at 0, and the checksum below covers these bytes although those behind the last mask
    // are not sent.
    for (int k = mask1; k <= MaxPacketLength; ++k)
        b[k] = 0;

    for (int k = 1; k <= n; ++k) {
        std::uint8_t &data = b[5 + k];
        if (data & HighBit) {
            std::uint8_t &mask = k <= 8 ? b[mask1] : b[mask2];
            // Data byte 1 uses bit 0 of the first mask, byte 8 its bit 7, and byte 9 bit 0 of the
            // second mask.
            mask = static_cast<std::uint8_t>(mask | (1u << ((k - 1) % 8)));
        }
        data = static_cast<std::uint8_t>(data | HighBit);
    }

    if (b[mask1] == 0) {
        b[mask1] = SubstitutedMask;
        // The flag tells a replaced 0x00 from a real 0xFF, which eight data bytes with bit 7 set
        // would give.
        b[5] = static_cast<std::uint8_t>(b[5] | Mask1Substituted);
    }
    if (m == 2 && b[mask2] == 0) {
        b[mask2] = SubstitutedMask;
        b[5] = static_cast<std::uint8_t>(b[5] | Mask2Substituted);
    }

    // Comes last because the sum includes the masks and the flags in the length byte. Address
    // 0x9049, command 0x48 and data 0x05 go out as 65 90 49 48 C0 85 FF.
    b[1] = ChecksumOf(b, MaxPacketLength);
    SetWireText(packet, n + 5 + m);
}

void EncodeShortPacket(TLPacket &packet)
{
    packet.WireText.clear();
    // Bytes 5 to 23 may hold old contents and are left out of the sum. The receiver's sum over 23
    // bytes still agrees, since it cleared them at the frame start.
    packet.Bytes[1] = ChecksumOf(packet.Bytes, ShortPacketLength);
    SetWireText(packet, ShortPacketLength);
}

std::string GetWireText(const TLPacket &packet)
{
    return packet.WireText;
}

std::int32_t GetWireLength(const TLPacket &packet)
{
    return packet.WireLength;
}

bool IsAnsweringAddress(std::uint8_t high, std::uint8_t low)
{
    return (high == 0x09 || high == 0x01) && (low == 0x01 || low == 0x02);
}

void AssemblePacket(TLPacket &packet)
{
    while (FifoHasData(packet.Fifo)) {
        const std::uint8_t c = FifoPop(packet.Fifo);
        packet.RxLastByte = c;
        AdvanceBytePos(packet, c);

        // Any phase: a frame start discards what was there and starts collecting.
        if (c == FrameStart) {
            packet.FrameToggle = !packet.FrameToggle;
            ClearPacket(packet);
            packet.PacketReady = false;
            packet.IsAnswer = false;
            packet.IsOther = false;
            // The frame start itself is not stored; the next byte is the checksum, byte 1.
            packet.RxIndex = 1;
            continue;
        }
        // Waiting (before the first frame start, or after a complete packet): dropped.
        if (packet.RxIndex == 0 || packet.RxIndex > MaxPacketLength)
            continue;

        // Collecting: the length byte (byte 5) tells how long the packet is.
        packet.Bytes[packet.RxIndex] = c;
        // Data bytes plus the second mask, if there is one; the first mask is in the 6 added
        // below. A length byte of 0xC0 gives 1 and a packet of 7 bytes, 0x8F gives 17 and 23.
        if (packet.RxIndex == 5)
            packet.RxCount = static_cast<std::uint8_t>(DataCount(c) + ((c & SecondMaskBit) ? 1 : 0));
        // Before byte 5 arrives this still uses the previous packet's count. The result is at
        // least 6, so a long packet cannot end within its first four bytes.
        packet.RxExpected = static_cast<std::uint8_t>(packet.RxCount + 6);
        // A command with bit 0x20 and bit 7 clear is a 4-byte short packet;
        // bit 7 set always means a long one.
        if (packet.RxIndex == 4 && (c & ShortCommandBit) && !(c & HighBit))
            packet.RxExpected = ShortPacketLength;
        if (packet.RxIndex < packet.RxExpected) {
            ++packet.RxIndex;
            continue;
        }

        // Complete: count, decode and flag it, and leave the rest queued.
        packet.RxIndex = 0;
        const bool answer = IsAnsweringAddress(packet.Bytes[2], packet.Bytes[3]);
        // Has to come before decoding, which changes the bytes the checksum was made over.
        const bool good = PacketChecksumOk(packet);
        if (answer)
            ++(good ? packet.GoodAnswerCount : packet.BadAnswerCount);
        else
            ++(good ? packet.GoodOtherCount : packet.BadOtherCount);
        // A packet with a bad checksum is decoded and flagged ready too; here only the counters
        // tell the two apart.
        DecodePacket(packet);
        packet.PacketReady = true;
        packet.IsAnswer = answer;
        packet.IsOther = !answer;
        // Going on could meet the next frame start and erase this packet before the caller has
        // taken it. Bytes still queued need another call.
        return;
    }
}

bool PacketChecksumOk(const TLPacket &packet)
{
    return ChecksumOf(packet.Bytes, MaxPacketLength) == packet.Bytes[1];
}

void DecodePacket(TLPacket &packet)
{
    TPacketBytes &b = packet.Bytes;
    b[4] = static_cast<std::uint8_t>(b[4] & ~HighBit);
    // A received short packet has 0 as its length byte, so it is decoded as if it had one data
    // byte, and both texts cover seven bytes, the last three 0x00.
    const int n = DataCount(b[5]);
    const int mask1 = n + 6;
    const int mask2 = n + 7;
    // A mask byte sent as 0xFF in place of 0x00 is restored first.
    if (b[5] & Mask1Substituted)
        b[mask1] = 0;
    if (b[5] & Mask2Substituted)
        b[mask2] = 0;
    for (int k = 1; k <= n; ++k) {
        const std::uint8_t mask = k <= 8 ? b[mask1] : b[mask2];
        // Data arrives with bit 7 set, so it only has to be cleared where the mask bit is 0: 0x85
        // with mask 0x00 becomes 0x05.
        if (!(mask & (1u << ((k - 1) % 8))))
            b[5 + k] = static_cast<std::uint8_t>(b[5 + k] & ~HighBit);
    }

    const int length = n + 5 + (n <= 8 ? 1 : 2);
    packet.HexText.clear();
    packet.CharText.clear();
    // Two digits for each byte and the four dashes.
    packet.HexText.reserve(static_cast<std::size_t>(2 * length + 4));
    packet.CharText.reserve(static_cast<std::size_t>(length));
    for (int i = 1; i <= length; ++i) {
        // The dashes set off the address, command, length byte and data. The packet 65 90 49 48 C0
        // 85 FF reads 65-9049-48-C0-0500, with the restored mask at the end.
        if (i == 2 || i == 4 || i == 5 || i == 6)
            packet.HexText += '-';
        packet.HexText += ByteToHex(b[i]);
        packet.CharText += static_cast<char>(b[i]);
    }
}

void CopyReceivedPacket(const TLPacket &from, TLPacket &to)
{
    // The copy owns its bytes and texts, so it outlasts the next frame start, which clears those
    // of the source.
    to.Bytes = from.Bytes;
    to.WireText = from.WireText;
    to.WireLength = from.WireLength;
    to.CharText = from.CharText;
    to.HexText = from.HexText;
    to.Spare1 = from.Spare1;
    to.Spare2 = from.Spare2;
    // The copy's FIFO buffer is never read; copying its megabyte per packet
    // would only cost time, so the copy keeps its own.
    to.PacketReady = false;
    to.IsAnswer = from.IsAnswer;
    to.IsOther = from.IsOther;
    to.FrameToggle = from.FrameToggle;
    to.BytePos = from.BytePos;
    to.RxIndex = from.RxIndex;
    to.RxExpected = from.RxExpected;
    to.RxCount = from.RxCount;
    to.RxLastByte = from.RxLastByte;
}

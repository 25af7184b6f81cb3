/*
 * Turns raw line bytes into decoded answers by queueing them in a receiver record and running the
 * protocol's assembler until a packet is ready. The record outlives a single push, so a packet
 * split over several pushes is finished by a later one.
 */
#include "AnswerDecoding.h"

#include "protocol/AnswerText.h"
#include "protocol/WireFormat.h"

TAnswerAssembler::TAnswerAssembler() : FPacket(std::make_unique<TLPacket>())
{
    ResetPacketRecord(*FPacket);
}

std::optional<TDecodedAnswer> TAnswerAssembler::Push(const std::string &bytes)
{
    for (char c : bytes)
        FifoPush(FPacket->Fifo, static_cast<std::uint8_t>(c));
    while (FifoHasData(FPacket->Fifo)) {
        // The checksum result shows only in the counters: a rise in either good count marks this
        // packet as good.
        const std::int32_t goodBefore = FPacket->GoodAnswerCount + FPacket->GoodOtherCount;
        AssemblePacket(*FPacket);
        if (!FPacket->PacketReady)
            continue;
        FPacket->PacketReady = false;
        TDecodedAnswer answer;
        // High byte first: 0x09, 0x01 give 0x0901.
        answer.Address = static_cast<std::uint16_t>((FPacket->Bytes[2] << 8) | FPacket->Bytes[3]);
        answer.Command = FPacket->Bytes[CommandBytePos];
        answer.IsAnswer = FPacket->IsAnswer;
        answer.ChecksumOk = FPacket->GoodAnswerCount + FPacket->GoodOtherCount != goodBefore;
        answer.Text = AnswerText(FPacket->CharText);
        return answer;
    }
    return std::nullopt;
}

std::optional<TDecodedAnswer> DecodeAnswer(const std::string &wire)
{
    TAnswerAssembler assembler;
    return assembler.Push(wire);
}

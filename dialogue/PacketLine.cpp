#include "dialogue/PacketLine.h"

#include "protocol/ByteFifo.h"
#include "protocol/CommandLine.h"
#include "protocol/WireFormat.h"

namespace {

// A chunk of a receive thread is at most 16 KiB; anything this large is not one.
constexpr std::uint32_t ChunkLimit = 65535;

// The program's line keeps its last answer beside LastPacket.
TAnswerNotice ProgramLastAnswer;

}  // namespace

TPacketLine::TPacketLine() : TPacketLine(SendPacket, RxPacket, ::LastPacket, ProgramLastAnswer) {}

TPacketLine::TPacketLine(TLPacket &send, TLPacket &receive, TLPacket &last, TAnswerNotice &lastAnswer)
    : FSend(&send), FReceive(&receive), FLast(&last), FLastAnswer(&lastAnswer)
{
}

void TPacketLine::ClearLastPacket()
{
    ClearPacket(*FLast);
    *FLastAnswer = TAnswerNotice();
}

std::string TPacketLine::FramedRequest(std::string_view commandLine, bool commutator)
{
    return ::FramedRequest(*FSend, commandLine, commutator);
}

TChunkReceipt TPacketLine::ReceiveChunk(const std::uint8_t *buffer, std::uint32_t count,
                                        const TPacketSink &onPacket)
{
    TChunkReceipt receipt;
    if (count == 0 || count >= ChunkLimit || buffer == nullptr)
        return receipt;
    receipt.Taken = true;

    // One room test for the chunk; single bytes that do not fit are dropped
    // by the push. The FIFO is read empty at the end of every chunk, so a
    // chunk always finds it with room.
    TByteFifo &fifo = FReceive->Fifo;
    if (FifoHasRoom(fifo)) {
        receipt.Stored = true;
        for (std::uint32_t i = 0; i < count; ++i)
            FifoPush(fifo, buffer[i]);
    }
    receipt.Queued = FifoCount(fifo);

    // One call completes at most one packet and leaves the bytes behind it
    // queued; each packet is taken before the next call can erase it.
    while (FifoHasData(fifo)) {
        AssemblePacket(*FReceive);
        if (!FReceive->PacketReady)
            continue;
        FReceive->PacketReady = false;
        CopyReceivedPacket(*FReceive, *FLast);
        ++receipt.Packets;
        receipt.PacketReady = true;
        receipt.Answer = FLast->IsAnswer;
        receipt.Command = FLast->Bytes[CommandBytePos];
        if (FLast->IsAnswer) {
            TAnswerNotice &notice = receipt.Answers.emplace_back();
            notice.Command = receipt.Command;
            notice.HexText = FLast->HexText;
            notice.CharText = FLast->CharText;
            *FLastAnswer = notice;
        }
        if (onPacket)
            onPacket(*FLast);
    }
    return receipt;
}

// Allocated without value-initialisation, so that a FIFO's pages are not
// touched until bytes arrive: the send and last-packet records never use
// theirs, and the receive FIFO rewinds at the end of nearly every chunk.
// A flasher with many lines then keeps a few pages of each megabyte.
TOwnPacketRecords::TOwnPacketRecords()
    : FSend(std::make_unique_for_overwrite<TLPacket>()),
      FReceive(std::make_unique_for_overwrite<TLPacket>()),
      FLast(std::make_unique_for_overwrite<TLPacket>())
{
    ResetPacketState(*FSend);
    ResetPacketState(*FReceive);
    ResetPacketState(*FLast);
}

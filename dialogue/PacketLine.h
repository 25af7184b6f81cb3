#pragma once
// One serial line's packets: the three records its requests are built in and
// its received bytes are assembled in, the framing of a command line, and the
// receive path of one chunk. The program's line works on SendPacket, RxPacket
// and LastPacket; a line of its own (one per device of a flasher) keeps its
// records in a TOwnPacketRecords, so lines on different threads share nothing.
//
// A TPacketLine is a view: it holds no state of its own besides the records,
// so every copy of the program's line works on the same three records.

#include "protocol/LPACKET.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// What one chunk did on its way through the receive path.
struct TChunkReceipt {
    bool Taken = false;      // 1 to 65534 bytes: the rest below happened
    bool Stored = false;     // the FIFO had room; a chunk at a full FIFO is dropped whole
    std::uint16_t Queued = 0;  // unread FIFO bytes after the chunk went in, before assembly
    bool PacketReady = false;  // a packet completed and is now the last packet
    bool Answer = false;       // ... and it came from an answering address
    std::uint8_t Command = 0;  // its command byte, as the receiver decoded it
};

class TPacketLine {
public:
    // The program's line: SendPacket, RxPacket and LastPacket.
    TPacketLine();
    TPacketLine(TLPacket &send, TLPacket &receive, TLPacket &last);

    // The start of every send, also of an empty line: the last packet's
    // bytes and renderings are emptied.
    void ClearLastPacket();
    // The bytes the command line puts on the wire (FramedRequest over the
    // line's send record): the frame prefix, the longer one behind a
    // commutator, then the packet.
    std::string FramedRequest(std::string_view commandLine, bool commutator);

    // One chunk of received bytes, as the terminal's ComRecived takes it: a
    // chunk of 0 bytes, or of 65535 and more, is no chunk. When the FIFO has
    // room every byte goes in; the receiver then runs twice (a second packet
    // in the same chunk completes too), and a completed packet is copied into
    // the last-packet record, whatever its sender.
    TChunkReceipt ReceiveChunk(const std::uint8_t *buffer, std::uint32_t count);

    const TLPacket &LastPacket() const { return *FLast; }
    // The receive FIFO's buffer, for the dump window.
    const std::uint8_t *ReceiveBuffer() const { return FReceive->Fifo.Buffer; }

private:
    TLPacket *FSend;
    TLPacket *FReceive;
    TLPacket *FLast;
};

// Three records of a line's own, at their start-up state.
class TOwnPacketRecords {
public:
    TOwnPacketRecords();
    TPacketLine Line() { return {*FSend, *FReceive, *FLast}; }

private:
    std::unique_ptr<TLPacket> FSend;
    std::unique_ptr<TLPacket> FReceive;
    std::unique_ptr<TLPacket> FLast;
};

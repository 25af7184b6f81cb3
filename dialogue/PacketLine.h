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
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// An answer as the receive path announces it: the command byte of its
// packet, as the receiver decoded it, and that packet's own renderings.
struct TAnswerNotice {
    std::uint8_t Command = 0;
    std::string HexText;
    std::string CharText;
};

// What one chunk did on its way through the receive path.
struct TChunkReceipt {
    bool Taken = false;         // 1 to 65534 bytes: the rest below happened
    bool Stored = false;        // the chunk went into the FIFO
    std::uint16_t Queued = 0;   // unread FIFO bytes after the chunk went in, before assembly
    std::uint32_t Packets = 0;  // packets the chunk completed
    bool PacketReady = false;   // a packet completed; the last one is now the last packet
    bool Answer = false;        // ... and that one came from an answering address
    std::uint8_t Command = 0;   // its command byte, as the receiver decoded it
    // The answers the chunk completed, in order, to be delivered to the
    // exchange once the chunk is done (the window sends them once ComRecived
    // has returned, the headless line hands them over), never while the
    // receiver is still reading the chunk.
    std::vector<TAnswerNotice> Answers;
};

// Called for each packet a chunk completes, right after it was copied into
// the last-packet record and before the next one can replace it.
using TPacketSink = std::function<void(const TLPacket &packet)>;

class TPacketLine {
public:
    // The program's line: SendPacket, RxPacket and LastPacket.
    TPacketLine();
    TPacketLine(TLPacket &send, TLPacket &receive, TLPacket &last, TAnswerNotice &lastAnswer);

    // The start of every send, also of an empty line: the last packet's
    // bytes and renderings are emptied, and so is the last answer, so that
    // nothing received before the send can answer it.
    void ClearLastPacket();
    // The bytes the command line puts on the wire (FramedRequest over the
    // line's send record): the frame prefix, the longer one behind a
    // commutator, then the packet.
    std::string FramedRequest(std::string_view commandLine, bool commutator);

    // One chunk of received bytes, as the terminal's ComRecived takes it: a
    // chunk of 0 bytes, or of 65535 and more, is no chunk. When the FIFO has
    // room every byte goes in; the receiver then runs until the FIFO is
    // empty, so no byte of a chunk waits for the next one and the line never
    // falls behind, whatever noise or other traffic it carries. Each
    // completed packet is copied into the last-packet record, whatever its
    // sender, and handed to onPacket before the receiver runs again: every
    // answer of a chunk (a late one and the one awaited) reaches the exchange.
    // A packet still incomplete at the end of the chunk goes on in the next.
    TChunkReceipt ReceiveChunk(const std::uint8_t *buffer, std::uint32_t count,
                               const TPacketSink &onPacket = {});

    const TLPacket &LastPacket() const { return *FLast; }
    // The last packet from an answering address the receiver completed since
    // the last send (empty before one completes): what an answer notification
    // delivers, whichever packet came after it.
    const TAnswerNotice &LastAnswer() const { return *FLastAnswer; }
    // The receive FIFO's buffer, for the dump window (of the program's line:
    // a line's own records define only the bytes below the write count).
    const std::uint8_t *ReceiveBuffer() const { return FReceive->Fifo.Buffer; }

private:
    TLPacket *FSend;
    TLPacket *FReceive;
    TLPacket *FLast;
    TAnswerNotice *FLastAnswer;
};

// Three records of a line's own, at their start-up state but for the FIFOs'
// buffers, which stay unwritten (and take no memory) until bytes arrive.
class TOwnPacketRecords {
public:
    TOwnPacketRecords();
    TPacketLine Line() { return {*FSend, *FReceive, *FLast, FLastAnswer}; }

private:
    std::unique_ptr<TLPacket> FSend;
    std::unique_ptr<TLPacket> FReceive;
    std::unique_ptr<TLPacket> FLast;
    TAnswerNotice FLastAnswer;
};

// A byte stream pushed into the receive FIFO in arbitrary chunks and consumed
// the way the terminal does it: push the chunk, then assemble and take each
// ready packet until the FIFO is empty. The first input byte seeds the chunk
// sizes.
#include "protocol/LPACKET.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckFifoInvariant(const TByteFifo &fifo)
{
    Check((fifo.WriteCount == 0 && fifo.ReadPos == 0)
          || (0 <= fifo.ReadPos && fifo.ReadPos < fifo.WriteCount && fifo.WriteCount <= FifoCapacity));
}

// A ready packet: renderings of L = n + 5 + m bytes, and every data byte whose
// mask bit is 0 has bit 7 clear.
void CheckReadyPacket(const TLPacket &packet)
{
    const int n = (packet.Bytes[5] & 0x0F) + 1;
    const int length = n + 5 + (n <= 8 ? 1 : 2);
    Check(packet.CharText.size() == static_cast<std::size_t>(length));
    Check(packet.HexText.size() == static_cast<std::size_t>(2 * length + 4));
    Check((packet.Bytes[4] & 0x80) == 0);
    for (int k = 1; k <= n; ++k) {
        const std::uint8_t mask = k <= 8 ? packet.Bytes[n + 6] : packet.Bytes[n + 7];
        if (!(mask & (1u << ((k - 1) % 8))))
            Check((packet.Bytes[5 + k] & 0x80) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static auto packet = std::make_unique<TLPacket>();
    ResetPacketRecord(*packet);
    if (size == 0)
        return 0;

    unsigned seed = data[0];
    std::size_t at = 1;
    while (at < size) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t chunk = 1 + (seed >> 16) % 40;
        const std::size_t end = std::min(size, at + chunk);
        if (FifoHasRoom(packet->Fifo))
            for (std::size_t i = at; i < end; ++i)
                FifoPush(packet->Fifo, data[i]);
        CheckFifoInvariant(packet->Fifo);
        // A chunk is read to its end: no byte waits for the next one.
        int calls = 0;
        while (FifoHasData(packet->Fifo)) {
            AssemblePacket(*packet);
            CheckFifoInvariant(packet->Fifo);
            Check(++calls <= static_cast<int>(end - at));
            if (packet->PacketReady) {
                CheckReadyPacket(*packet);
                packet->PacketReady = false;
            }
        }
        at = end;
    }
    return 0;
}

/*
 * Bytes go in at WriteCount and come out at ReadPos; room in front of ReadPos is not reused until
 * a pop takes the last unread byte and rewinds both counts.
 */
#include "protocol/ByteFifo.h"

#include <algorithm>
#include <iterator>

bool FifoHasRoom(const TByteFifo &fifo)
{
    // Bytes already read still count: after 1048577 pushes and 10 pops there is no room.
    return fifo.WriteCount < FifoCapacity;
}

bool FifoHasData(const TByteFifo &fifo)
{
    return fifo.WriteCount > fifo.ReadPos;
}

void FifoPush(TByteFifo &fifo, std::uint8_t b)
{
    if (!FifoHasRoom(fifo))
        return;
    fifo.Buffer[fifo.WriteCount] = b;
    ++fifo.WriteCount;
}

std::uint8_t FifoPop(TByteFifo &fifo)
{
    if (!FifoHasData(fifo))
        return 0;
    const std::uint8_t b = fifo.Buffer[fifo.ReadPos];
    ++fifo.ReadPos;
    if (fifo.ReadPos == fifo.WriteCount)
        FifoClear(fifo);
    return b;
}

void FifoFill(TByteFifo &fifo, std::uint8_t value)
{
    std::fill(std::begin(fifo.Buffer), std::end(fifo.Buffer), value);
}

void FifoClear(TByteFifo &fifo)
{
    fifo.WriteCount = 0;
    fifo.ReadPos = 0;
}

std::uint16_t FifoCount(const TByteFifo &fifo)
{
    return static_cast<std::uint16_t>(fifo.WriteCount - fifo.ReadPos);
}

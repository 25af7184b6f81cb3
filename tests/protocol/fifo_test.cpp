/*
 * Checks a byte FIFO that writes forward through one buffer and returns to its start only when the
 * last unread byte is taken. Old bytes therefore stay in the buffer, and a full FIFO drops pushes
 * until it has been read empty.
 */
#include "protocol/ByteFifo.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The 0xEE fill survives FifoClear and marks the bytes no push has reached.
std::unique_ptr<TByteFifo> EmptyFifo()
{
    auto fifo = std::make_unique<TByteFifo>();
    FifoFill(*fifo, 0xEE);
    FifoClear(*fifo);
    return fifo;
}

}  // namespace

TEST(Fifo, RewindsWhenReadEmptyAndKeepsOldBytes)
{
    auto fifo = EmptyFifo();
    FifoPush(*fifo, 0x11);
    FifoPush(*fifo, 0x22);
    EXPECT_EQ(FifoPop(*fifo), 0x11);
    EXPECT_EQ(fifo->ReadPos, 1);
    EXPECT_EQ(FifoPop(*fifo), 0x22);
    EXPECT_EQ(fifo->WriteCount, 0);
    EXPECT_EQ(fifo->ReadPos, 0);
    EXPECT_FALSE(FifoHasData(*fifo));

    // Empty: 0 and no change; the buffer is never erased by reading.
    EXPECT_EQ(FifoPop(*fifo), 0);
    EXPECT_EQ(fifo->ReadPos, 0);
    EXPECT_EQ(fifo->Buffer[1], 0x22);

    FifoPush(*fifo, 0x33);
    EXPECT_EQ(fifo->Buffer[0], 0x33);
    EXPECT_EQ(fifo->Buffer[2], 0xEE);
}

TEST(Fifo, FullFifoDropsUntilReadEmpty)
{
    auto fifo = EmptyFifo();
    for (int i = 0; i < FifoCapacity; ++i)
        FifoPush(*fifo, static_cast<std::uint8_t>(i));
    EXPECT_FALSE(FifoHasRoom(*fifo));
    EXPECT_EQ(fifo->WriteCount, FifoCapacity);

    FifoPush(*fifo, 0xAA);
    EXPECT_EQ(fifo->WriteCount, FifoCapacity);

    // Reading alone makes no room: only a rewind at empty does.
    FifoPop(*fifo);
    EXPECT_FALSE(FifoHasRoom(*fifo));
    while (FifoHasData(*fifo))
        FifoPop(*fifo);
    EXPECT_TRUE(FifoHasRoom(*fifo));
    EXPECT_EQ(fifo->WriteCount, 0);
}

TEST(Fifo, CountIsModulo65536)
{
    auto fifo = EmptyFifo();
    for (int i = 0; i < 70000; ++i)
        FifoPush(*fifo, 1);
    // 70000 - 65536 = 4464. A count of 0 can thus also mean 65536 unread bytes, so loops that
    // drain the FIFO ask FifoHasData instead.
    EXPECT_EQ(FifoCount(*fifo), 4464);
    FifoPop(*fifo);
    EXPECT_EQ(FifoCount(*fifo), 4463);
}

TEST(Fifo, FillSetsEveryByteAndKeepsCounts)
{
    auto fifo = EmptyFifo();
    FifoPush(*fifo, 7);
    FifoFill(*fifo, 0xFF);
    EXPECT_EQ(fifo->WriteCount, 1);
    EXPECT_EQ(fifo->Buffer[0], 0xFF);
    EXPECT_EQ(fifo->Buffer[FifoCapacity - 1], 0xFF);
}

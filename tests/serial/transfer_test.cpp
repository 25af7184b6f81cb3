// Bytes on the wire: writes, chunks of received bytes and their counts.

#include "SerialFixture.h"
#include "serial/CommThread.h"

#include <QDialog>
#include <QEventLoop>
#include <QTimer>

#include <thread>

namespace {

std::vector<std::uint8_t> Pattern(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

using TransferTest = SerialFixture;

TEST_F(TransferTest, ClosedPortWritesAndCountsNothing)
{
    const std::uint8_t bytes[] = {1, 2, 3, 4, 5};
    Comm->Write(bytes, sizeof bytes);
    EXPECT_EQ(Comm->TotalSended, 0u);
    ASSERT_TRUE(Reopen());
    Comm->SetActive(false);
    Comm->Write(bytes, sizeof bytes);
    EXPECT_EQ(Comm->TotalSended, 0u);
    EXPECT_TRUE(Line.Pending().empty());
}

TEST_F(TransferTest, WriteHandsOverEveryByteBeforeItReturns)
{
    ASSERT_TRUE(Reopen());
    // A long packet behind the commutator prefix: 4 + 20 bytes.
    std::vector<std::uint8_t> packet = Pattern(24);
    Comm->Write(packet.data(), static_cast<std::int32_t>(packet.size()));
    std::fill(packet.begin(), packet.end(), 0xEE);  // the caller reuses its buffer at once
    EXPECT_EQ(Comm->TotalSended, 24u);
    EXPECT_EQ(Line.Read(24), Pattern(24));
    EXPECT_TRUE(Line.Pending().empty());

    // Nonsense counts and buffers write nothing.
    Comm->Write(packet.data(), 0);
    Comm->Write(packet.data(), -5);
    Comm->Write(nullptr, 10);
    EXPECT_EQ(Comm->TotalSended, 24u);
}

TEST_F(TransferTest, WriteToALineThatTakesNothingGivesUpAndCountsWhatWent)
{
    ASSERT_TRUE(Reopen());
    // The device end reads nothing, so the line fills up.
    const std::vector<std::uint8_t> bytes = Pattern(1 << 20);
    Comm->Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    EXPECT_GT(Comm->TotalSended, 0u);
    EXPECT_LT(Comm->TotalSended, bytes.size());
    const std::vector<std::uint8_t> arrived = Line.Read(Comm->TotalSended);
    EXPECT_EQ(arrived.size(), Comm->TotalSended);
    EXPECT_TRUE(std::equal(arrived.begin(), arrived.end(), bytes.begin()));
}

TEST_F(TransferTest, BytesArrivingTogetherMakeOneChunk)
{
    ASSERT_TRUE(Reopen());
    ASSERT_TRUE(Line.Write({0x00, 0x41, 0x42}));
    ASSERT_TRUE(WaitForReceived(3));
    ASSERT_EQ(Chunks.size(), 1u);
    EXPECT_EQ(Chunks[0].Bytes, (std::vector<std::uint8_t>{0x00, 0x41, 0x42}));
    EXPECT_EQ(Chunks[0].TotalRecivedSeen, 3u);
    EXPECT_EQ(Comm->TotalRecived(), 3u);
}

TEST_F(TransferTest, BytesArrivingDuringAHandOverComeInALaterChunk)
{
    ASSERT_TRUE(Reopen());
    AfterChunk = [this] {
        if (Chunks.size() == 1) {  // the thread waits for this handler right now
            ASSERT_TRUE(Line.Write({0xB1, 0xB2}));
        }
    };
    ASSERT_TRUE(Line.Write({0xA1}));
    ASSERT_TRUE(WaitForReceived(3));
    ASSERT_GE(Chunks.size(), 2u);
    EXPECT_EQ(Chunks[0].Bytes, std::vector<std::uint8_t>{0xA1});
    EXPECT_EQ(Received(), (std::vector<std::uint8_t>{0xA1, 0xB1, 0xB2}));
    EXPECT_EQ(Comm->TotalRecived(), 3u);
}

TEST_F(TransferTest, AHandlerThatReopensThePortKeepsItsChunk)
{
    ASSERT_TRUE(Reopen());
    bool unchanged = true;
    Comm->SetOnRecived([&](const std::uint8_t *Buffer, std::uint32_t Recived) {
        Chunks.push_back({std::vector<std::uint8_t>(Buffer, Buffer + Recived), Comm->TotalRecived()});
        if (Chunks.size() != 1)
            return;
        // The port change of the main window, run from inside the handler.
        ASSERT_TRUE(Reopen());
        ASSERT_TRUE(Line.Write({0xC1, 0xC2}));
        QTest::qWait(100);  // a nested loop while the new bytes are queued
        unchanged = std::equal(Chunks[0].Bytes.begin(), Chunks[0].Bytes.end(), Buffer);
        EXPECT_EQ(Chunks.size(), 1u);
    });
    ASSERT_TRUE(Line.Write({0xA1, 0xA2}));
    ASSERT_TRUE(WaitForReceived(4));
    EXPECT_TRUE(unchanged);
    EXPECT_EQ(Received(), (std::vector<std::uint8_t>{0xA1, 0xA2, 0xC1, 0xC2}));
}

TEST_F(TransferTest, ABurstArrivesWholeInChunksThatFitTheBuffer)
{
    ASSERT_TRUE(Reopen(cbr115200));
    const std::vector<std::uint8_t> burst = Pattern(40000);
    // The device sends from its own thread while this one serves the chunks.
    bool sent = false;
    std::thread device([&] { sent = Line.Write(burst); });
    const bool complete = WaitForReceived(burst.size());
    device.join();
    ASSERT_TRUE(sent);
    ASSERT_TRUE(complete);
    EXPECT_EQ(Received(), burst);
    EXPECT_EQ(Comm->TotalRecived(), burst.size());
    for (const TChunk &chunk : Chunks)
        EXPECT_LE(chunk.Bytes.size(), TCommThread::BufferSize);
    // The totals seen inside the handler grow by each chunk's size.
    std::uint32_t sum = 0;
    for (const TChunk &chunk : Chunks) {
        sum += static_cast<std::uint32_t>(chunk.Bytes.size());
        EXPECT_EQ(chunk.TotalRecivedSeen, sum);
    }
}

TEST_F(TransferTest, NestedEventLoopsDeliverChunks)
{
    ASSERT_TRUE(Reopen());
    // A modal dialog, as the terminal window is shown.
    QDialog dialog;
    AfterChunk = [&] { dialog.accept(); };
    QTimer::singleShot(0, &dialog, [this] { ASSERT_TRUE(Line.Write({0x5A})); });
    QTimer::singleShot(MustHappenWithinMs, &dialog, &QDialog::reject);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);

    // A wait for more events, as the answer wait of the command exchange does.
    QEventLoop loop;
    bool timedOut = false;
    AfterChunk = [&] { loop.quit(); };
    QTimer::singleShot(MustHappenWithinMs, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    ASSERT_TRUE(Line.Write({0x5B}));
    loop.exec();
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(Received(), (std::vector<std::uint8_t>{0x5A, 0x5B}));
}

}  // namespace

// The receive handler: labels, the received-bytes field, the FIFO and the
// packet taken from the assembler, and the answer notification.

#include "TerminalFixture.h"
#include "tests/support/PtyLine.h"

#include "protocol/ByteFifo.h"
#include "protocol/HexText.h"
#include "serial/CommThread.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>

#include <cstring>

namespace {

class TerminalReceiveTest : public TerminalTest {
protected:
    // Delivers the notifications of the chunks so far, as the hand-over does
    // after each.
    void DeliverAnswers() { Form->DeliverAnswers(); }

    TAnswerCounter Receiver;
};

}  // namespace

TEST_F(TerminalReceiveTest, EmptyOrOversizedChunkUpdatesOnlyTheTotals)
{
    const std::vector<std::uint8_t> huge(65535, 0x41);
    for (const std::uint32_t size : {0u, 65535u}) {
        Form->lTotalRecived->setText(QStringLiteral("000"));
        Form->lTotalSended->setText(QStringLiteral("000"));
        Form->ComRecived(huge.data(), size);
        EXPECT_EQ(Form->lTotalRecived->text(), QStringLiteral("0")) << size;
        EXPECT_EQ(Form->lTotalSended->text(), QStringLiteral("0")) << size;
        EXPECT_EQ(Form->e_Receive->text(), QStringLiteral("<")) << size;
        EXPECT_EQ(Form->lrepeat->text(), QStringLiteral("lrepeat")) << size;
        EXPECT_EQ(RxPacket.Fifo.Buffer[0], 0) << size;
    }
}

TEST_F(TerminalReceiveTest, ChunkIsShownWithoutFrameStartsAndPushedWhole)
{
    Receive(HexBytes("00 41 00 42"));
    EXPECT_EQ(Form->e_Receive->text(), QStringLiteral("<4142"));
    // Shown before the assembler reads them.
    EXPECT_EQ(Form->lrepeat->text(), QStringLiteral("4"));
    EXPECT_EQ(std::memcmp(RxPacket.Fifo.Buffer, "\x00\x41\x00\x42", 4), 0);
    // Nothing of that completes a packet.
    EXPECT_EQ(Form->e_Receive_HEX->text(), QStringLiteral("<"));

    Receive(HexBytes("7F 80"));
    EXPECT_EQ(Form->e_Receive->text(), QStringLiteral("<41427F80"));
}

// A chatty line: the field keeps a tail of the hex digits, never more than a
// quarter over its size, always ending with the newest bytes in whole pairs.
TEST_F(TerminalReceiveTest, ReceivedFieldKeepsABoundedTail)
{
    constexpr int Tail = TFormIO::ReceiveTailChars;
    std::string all;  // every digit shown since the send
    std::uint8_t next = 1;
    for (int chunk = 0; chunk < 150; ++chunk) {
        // Chunks of varying size, non-zero bytes with a frame start now and then.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(37 + (chunk * 389) % 1200));
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const bool frameStart = (static_cast<std::size_t>(chunk) + i) % 64 == 0;
            bytes[i] = frameStart ? 0 : next;
            if (!frameStart) {
                all += ByteToHex(next);
                next = static_cast<std::uint8_t>(next == 0xFF ? 1 : next + 1);
            }
        }
        Receive(bytes);
        const QString shown = Form->e_Receive->text();
        ASSERT_LE(shown.size(), Tail + Tail / 4) << "chunk " << chunk;
        const std::size_t size = static_cast<std::size_t>(shown.size());
        const std::string expected = size <= all.size() ? all.substr(all.size() - size) : "<" + all;
        ASSERT_EQ(shown.toStdString(), expected) << "chunk " << chunk;
    }
    ASSERT_GT(all.size(), static_cast<std::size_t>(2 * Tail)) << "the line was not chatty enough";
    EXPECT_GE(Form->e_Receive->text().size(), Tail);
    EXPECT_EQ(Form->e_Receive->text().size() % 2, 0);

    // A send empties it as before.
    Form->e_Send->setText(QString());
    Form->bbSendClick();
    EXPECT_TRUE(Form->e_Receive->text().isEmpty());
}

TEST_F(TerminalReceiveTest, PartialPacketWaitsForTheNextChunk)
{
    Form->SetHandleReDirect(&Receiver);
    Receive(HexBytes("00 96 09"));
    EXPECT_EQ(Form->e_Receive_HEX->text(), QStringLiteral("<"));
    Receive(HexBytes("01 48 C0 85 FF"));
    EXPECT_EQ(Form->e_Receive_HEX->text(), QStringLiteral("96-0901-48-C0-0500"));
    DeliverAnswers();
    EXPECT_EQ(Receiver.Count, 1);
}

struct TChunkCase {
    const char *Name;
    const char *Chunk;
    const char *ShownHex;  // e_Receive_HEX afterwards; "<" when nothing was taken
    int Notifications;
    bool IsAnswer;
};

inline void PrintTo(const TChunkCase &c, std::ostream *out)
{
    *out << c.Name;
}

class TerminalPacketTest : public TerminalReceiveTest, public ::testing::WithParamInterface<TChunkCase> {};

TEST_P(TerminalPacketTest, ReadyPacketIsShownCopiedAndAnswersAreNotified)
{
    const TChunkCase &c = GetParam();
    Form->SetHandleReDirect(&Receiver);
    Receive(HexBytes(c.Chunk));

    const std::string shown = c.ShownHex;
    EXPECT_EQ(Form->e_Receive_HEX->text().toStdString(), shown);
    EXPECT_FALSE(RxPacket.PacketReady);
    if (shown != "<") {
        EXPECT_EQ(LastPacket.HexText, shown);
        EXPECT_EQ(LastPacket.HexText.size(), 2 * LastPacket.CharText.size() + 4);  // both renderings copied
        EXPECT_FALSE(LastPacket.PacketReady);
        EXPECT_EQ(LastPacket.IsAnswer, c.IsAnswer);
        EXPECT_EQ(LastPacket.IsOther, !c.IsAnswer);
    } else {
        EXPECT_TRUE(LastPacket.HexText.empty());
    }

    // Nothing has arrived while the handler ran; it comes once it has returned.
    EXPECT_EQ(Receiver.Count, 0);
    DeliverAnswers();
    EXPECT_EQ(Receiver.Count, c.Notifications);
}

INSTANTIATE_TEST_SUITE_P(
    Chunks, TerminalPacketTest,
    ::testing::Values(
        TChunkCase{"AnswerLong", "00 96 09 01 48 C0 85 FF", "96-0901-48-C0-0500", 1, true},
        TChunkCase{"AnswerShort", "00 74 09 01 6A", "74-0901-6A-00-0000", 1, true},
        TChunkCase{"FromDeviceAddress", "00 65 90 49 48 C0 85 FF", "65-9049-48-C0-0500", 0, false},
        // Each packet is taken before the second assembler run, which would
        // erase it at the next frame start: both are shown and announced ...
        TChunkCase{"TwoPackets", "00 74 09 01 6A 00 99 09 02 48 C0 87 FF", "99-0902-48-C0-0700", 2, true},
        // ... and a packet followed by the start of the next is not lost.
        TChunkCase{"CompleteThenPartial", "00 74 09 01 6A 00 99 09", "74-0901-6A-00-0000", 1, true}),
    [](const ::testing::TestParamInfo<TChunkCase> &testCase) { return std::string(testCase.param.Name); });

// Every packet of a chunk is taken in that chunk, however many it holds;
// only an incomplete one goes on in the next chunk.
TEST_F(TerminalReceiveTest, EveryPacketOfAChunkIsTakenInIt)
{
    Form->SetHandleReDirect(&Receiver);
    Receive(
        HexBytes("00 74 09 01 6A 00 99 09 02 48 C0 87 FF 00 75 09 02 6A 00 65 90 49 48 C0 85 FF 00 76 09"));
    EXPECT_EQ(Form->e_Receive_HEX->text(), QStringLiteral("65-9049-48-C0-0500"));
    EXPECT_FALSE(FifoHasData(RxPacket.Fifo));
    DeliverAnswers();
    EXPECT_EQ(Receiver.Count, 3);  // the packet from 9049 is no answer
    Receive({});                   // an empty chunk runs no assembler
    EXPECT_EQ(Form->e_Receive_HEX->text(), QStringLiteral("65-9049-48-C0-0500"));
    Receive(HexBytes("01 6A 7F"));  // the next chunk finishes the last; the stray byte is dropped
    EXPECT_EQ(Form->e_Receive_HEX->text(), QStringLiteral("76-0901-6A-00-0000"));
    DeliverAnswers();
    EXPECT_EQ(Receiver.Count, 4);
}

TEST_F(TerminalReceiveTest, AnswerWithoutReceiverIsNotPosted)
{
    Receive(HexBytes("00 96 09 01 48 C0 85 FF"));
    EXPECT_EQ(LastPacket.HexText, "96-0901-48-C0-0500");
    EXPECT_TRUE(LastPacket.IsAnswer);
}

TEST_F(TerminalReceiveTest, ReceiverThatIsGoneGetsNothing)
{
    auto gone = std::make_unique<TAnswerCounter>();
    Form->SetHandleReDirect(gone.get());
    gone.reset();
    Receive(HexBytes("00 96 09 01 48 C0 85 FF"));
    DeliverAnswers();
    EXPECT_EQ(LastPacket.HexText, "96-0901-48-C0-0500");
}

// COM1 open on a pseudo-terminal, answers counted by Receiver.
class TerminalLineTest : public TerminalReceiveTest {
protected:
    void SetUp() override
    {
        TerminalReceiveTest::SetUp();
        ASSERT_TRUE(Line.Ok());
        Form->SetHandleReDirect(&Receiver);
        Form->Comm->SetComPort(cpCOM1);
        Form->Comm->SetBaudRate(cbr9600);
        Form->Comm->SetActive(true);
        ASSERT_TRUE(Form->Comm->Active());
    }

    void TearDown() override
    {
        Form->Comm->SetActive(false);
        TerminalReceiveTest::TearDown();
    }

    TPtyLine Line;
};

TEST_F(TerminalLineTest, BytesFromTheLineReachTheHandler)
{
    ASSERT_TRUE(Line.Write(HexBytes("00 96 09 01 48 C0 85 FF")));
    EXPECT_TRUE(WaitUntil([&] { return Receiver.Count == 1; }));
    EXPECT_EQ(Form->lTotalRecived->text(), QStringLiteral("8"));
    EXPECT_EQ(Form->e_Receive->text(), QStringLiteral("<96090148C085FF"));
    EXPECT_EQ(Form->e_Receive_HEX->text(), QStringLiteral("96-0901-48-C0-0500"));
}

// The notification reaches the receiver in the event-loop pass that hands its
// chunk over, not in a pass after it.
TEST_F(TerminalLineTest, AnAnswerArrivesWithTheHandOverOfItsChunk)
{
    ASSERT_TRUE(Line.Write(HexBytes("00 96 09 01 48 C0 85 FF")));
    const QString answer = QStringLiteral("96-0901-48-C0-0500");
    const QDeadlineTimer deadline(MustHappenWithinMs);
    // One delivery of what is posted at a time, until the chunk that completes the packet.
    while (Form->e_Receive_HEX->text() != answer && !deadline.hasExpired()) {
        ASSERT_TRUE(Form->Comm->ReceiveThread().WaitForChunksInFlight(1, MustHappenWithin));
        QCoreApplication::sendPostedEvents();
    }
    ASSERT_EQ(Form->e_Receive_HEX->text(), answer);
    EXPECT_EQ(Receiver.Count, 1);
}

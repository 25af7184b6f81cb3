// The receive thread under stress: hang-ups, closes and destruction while
// bytes keep coming.

#include "LineHammer.h"
#include "SerialFixture.h"
#include "ThreadProbe.h"

#include <QCoreApplication>

namespace {

using namespace std::chrono_literals;

using ReceiveThreadTest = SerialFixture;

TEST_F(ReceiveThreadTest, HangUpDoesNotSpinAndTheLineCanBeOpenedAgain)
{
    ASSERT_TRUE(Reopen());
    ASSERT_TRUE(Line.Write({1, 2, 3}));
    ASSERT_TRUE(WaitForReceived(3));

    int hangUps = 0;
    Comm->SetOnHangUp([&](QObject *sender) {
        EXPECT_EQ(sender, Comm.get());
        EXPECT_FALSE(Comm->Active());  // closed before the owner hears of it
        ++hangUps;
    });
    const std::size_t chunksBefore = Chunks.size();
    Line.CloseMaster();  // the device is unplugged
    const auto before = ReceiveThreadCpuTime();
    ASSERT_TRUE(before.has_value());
    // A second of normal work: the GUI serves whatever the thread hands over.
    QTest::qWait(1000);
    const auto after = ReceiveThreadCpuTime();
    ASSERT_TRUE(after.has_value());
    EXPECT_LT((*after - *before).count(), 50) << "the receive thread keeps running on a dead line";
    EXPECT_EQ(Chunks.size(), chunksBefore);  // a dead line hands over nothing
    // The component closed the port by itself, once.
    EXPECT_EQ(hangUps, 1);
    EXPECT_FALSE(Comm->Active());
    EXPECT_TRUE(Comm->HungUp());
    EXPECT_EQ(Comm->Handle(), 0);

    // Writing to the dead line returns and counts nothing.
    const std::uint8_t bytes[] = {7, 7};
    Comm->Write(bytes, sizeof bytes);
    EXPECT_EQ(Comm->TotalSended, 0u);

    Comm->SetActive(false);
    EXPECT_FALSE(Comm->Active());

    // A new line, as after plugging the device in again.
    TPtyLine fresh;
    ASSERT_TRUE(fresh.Ok());
    ASSERT_TRUE(Reopen());
    EXPECT_FALSE(Comm->HungUp());
    Chunks.clear();
    ASSERT_TRUE(fresh.Write({4, 5, 6}));
    ASSERT_TRUE(WaitForReceived(3));
    EXPECT_EQ(Received(), (std::vector<std::uint8_t>{4, 5, 6}));
    Comm->Write(bytes, sizeof bytes);
    EXPECT_EQ(fresh.Read(2), (std::vector<std::uint8_t>{7, 7}));
    Comm->SetActive(false);  // before fresh goes
}

// Destruction with a hand-over possibly pending: the GUI serving events up to
// the destruction, or not serving them while the thread waits for it.
class DestroyWhileReceivingTest : public SerialFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(DestroyWhileReceivingTest, ReturnsPromptly)
{
    const bool guiServes = GetParam();
    ASSERT_TRUE(Reopen(cbr115200));
    TLineHammer hammer(Line.Master());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Chunks.size() >= 20; }, MustHappenWithinMs));
    if (!guiServes) {
        // No event is processed from here: the thread sits in its hand-over,
        // and the line fills up behind it.
        ASSERT_TRUE(hammer.WaitUntilStalled(MustHappenWithin));
    }

    TWatchdog watchdog(60s, "destroying the component while bytes arrive");
    const auto start = std::chrono::steady_clock::now();
    Comm.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    // A hand-over event still queued finds nobody.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

INSTANTIATE_TEST_SUITE_P(Gui, DestroyWhileReceivingTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &param) {
                             return param.param ? "Serving" : "NotServing";
                         });

TEST_F(ReceiveThreadTest, NoChunkAfterCloseReturned)
{
    bool closed = false;
    int lateChunks = 0;
    AfterChunk = [&] { lateChunks += closed ? 1 : 0; };
    TLineHammer hammer(Line.Master());
    for (int round = 0; round < 20; ++round) {
        closed = false;
        ASSERT_TRUE(Reopen(cbr115200));
        const std::size_t seen = Chunks.size();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Chunks.size() > seen + 2; }, MustHappenWithinMs));
        // Every other round the close meets a hand-over that is surely
        // pending: no event is served until the line fills behind it.
        if (round % 2 == 1) {
            ASSERT_TRUE(hammer.WaitUntilStalled(MustHappenWithin));
        }
        {
            TWatchdog watchdog(60s, "closing the port while bytes arrive");
            Comm->SetActive(false);
        }
        closed = true;
        // Whatever was posted before the close is delivered now, and must do nothing.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(lateChunks, 0);
}

}  // namespace

// The hand-over from the receive thread to the GUI: the thread reads ahead
// into a second buffer while the handler runs, and the order of everything
// the GUI sees stays that of a hand-over that waits for the handler.

#include "SerialFixture.h"
#include "serial/CommThread.h"

#include <QCoreApplication>
#include <QEvent>

#include <string>

namespace {

// Stands for the main window: records the notifications a handler posts.
class TNotified : public QObject {
public:
    explicit TNotified(std::vector<std::string> &log) : FLog(log) {}
    void Post(std::string name) { QCoreApplication::postEvent(this, new TNote(std::move(name))); }

protected:
    void customEvent(QEvent *event) override
    {
        if (event->type() == TNote::NoteType)
            FLog.push_back(static_cast<TNote *>(event)->Name);
    }

private:
    struct TNote : QEvent {
        static inline const Type NoteType = static_cast<Type>(registerEventType());
        explicit TNote(std::string name) : QEvent(NoteType), Name(std::move(name)) {}
        std::string Name;
    };
    std::vector<std::string> &FLog;
};

class HandOverTest : public SerialFixture {
protected:
    // The handler of the first chunk, once the thread holds the next one
    // in its second buffer.
    void OnFirstChunkWithTheNextRead(std::function<void()> then)
    {
        AfterChunk = [this, then] {
            Log.push_back("chunk " + std::to_string(Chunks.size()));
            if (Chunks.size() != 1)
                return;
            ASSERT_TRUE(Line.Write({0xB1}));
            ASSERT_TRUE(Comm->ReceiveThread().WaitForChunksInFlight(2, MustHappenWithin));
            then();
        };
    }

    std::vector<std::string> Log;
    TNotified Notified{Log};
};

TEST_F(HandOverTest, ANotificationPostedByAHandlerComesBeforeTheNextChunk)
{
    ASSERT_TRUE(Reopen());
    std::uint32_t totalInFirstHandler = 0;
    OnFirstChunkWithTheNextRead([&] {
        // The answer notification of this chunk, as the terminal posts it.
        Notified.Post("note 1");
        // The thread has read on; the total shown is still this chunk's.
        totalInFirstHandler = Comm->TotalRecived();
        // Both buffers are with the GUI: these wait in the line meanwhile.
        ASSERT_TRUE(Line.Write({0xC1, 0xC2, 0xC3}));
    });
    ASSERT_TRUE(Line.Write({0xA1}));
    ASSERT_TRUE(WaitForReceived(5));
    QCoreApplication::sendPostedEvents();

    EXPECT_EQ(totalInFirstHandler, 1u);
    ASSERT_GE(Log.size(), 3u);
    EXPECT_EQ(Log[0], "chunk 1");
    EXPECT_EQ(Log[1], "note 1");
    EXPECT_EQ(Log[2], "chunk 2");
    EXPECT_EQ(Chunks[1].Bytes, std::vector<std::uint8_t>{0xB1});
    EXPECT_EQ(Received(), (std::vector<std::uint8_t>{0xA1, 0xB1, 0xC1, 0xC2, 0xC3}));
    std::uint32_t sum = 0;
    for (const TChunk &chunk : Chunks) {
        sum += static_cast<std::uint32_t>(chunk.Bytes.size());
        EXPECT_EQ(chunk.TotalRecivedSeen, sum);
    }
}

TEST_F(HandOverTest, TheHangUpComesAfterTheChunksReadBeforeIt)
{
    ASSERT_TRUE(Reopen());
    Comm->SetOnHangUp([&](QObject *) { Log.push_back("hang-up"); });
    OnFirstChunkWithTheNextRead([&] {
        Notified.Post("note 1");
        Line.CloseMaster();  // the device is unplugged behind the chunk read ahead
    });
    ASSERT_TRUE(Line.Write({0xA1}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Comm->HungUp(); }, MustHappenWithinMs));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Log, (std::vector<std::string>{"chunk 1", "note 1", "chunk 2", "hang-up"}));
    EXPECT_EQ(Received(), (std::vector<std::uint8_t>{0xA1, 0xB1}));
    EXPECT_FALSE(Comm->Active());
}

TEST_F(HandOverTest, AChunkReadAheadIsDroppedWhenTheHandlerClosesThePort)
{
    ASSERT_TRUE(Reopen());
    OnFirstChunkWithTheNextRead([&] { Comm->SetActive(false); });
    ASSERT_TRUE(Line.Write({0xA1}));
    ASSERT_TRUE(WaitForReceived(1));
    // The event for the chunk read ahead would come now.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(Received(), std::vector<std::uint8_t>{0xA1});

    // Open again: new bytes come, the dropped one does not.
    Chunks.clear();
    AfterChunk = nullptr;
    ASSERT_TRUE(Reopen());
    ASSERT_TRUE(Line.Write({0xD1}));
    ASSERT_TRUE(WaitForReceived(1));
    EXPECT_EQ(Received(), std::vector<std::uint8_t>{0xD1});
    EXPECT_EQ(Chunks[0].TotalRecivedSeen, 1u);
}

}  // namespace

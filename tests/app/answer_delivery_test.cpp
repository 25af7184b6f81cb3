// One delivery of answers: the same chunks through the window's line and the
// headless line give the same answer. The answer is the last packet from an
// answering address completed before the notification is handled; a packet
// from another address never supplies it.

#include "tests/app/AppTestSupport.h"

#include "dialogue/HeadlessLine.h"
#include "serial/UIO.h"
#include "sim/AnswerEncoder.h"

#include <QCoreApplication>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Answer(const std::string &data)
{
    return TAnswerEncoder().Encode(DefaultAnswerAddress, 'H', data, false);
}

// A packet from the device address itself, which the program does not take as an answer.
std::string Foreign(const std::string &data)
{
    return TAnswerEncoder().Encode(0x9049, 'H', data, false);
}

std::vector<std::string> InPieces(const std::string &wire, std::size_t pieces)
{
    std::vector<std::string> chunks;
    const std::size_t size = (wire.size() + pieces - 1) / pieces;
    for (std::size_t at = 0; at < wire.size(); at += size)
        chunks.push_back(wire.substr(at, size));
    return chunks;
}

struct TDeliveryRow {
    const char *Name;
    std::vector<std::string> Chunks;
    std::string Answer;  // "??": none, the request times out
};

const std::vector<TDeliveryRow> &Rows()
{
    static const std::vector<TDeliveryRow> rows = {
        {"answer, then a packet from 9049, in one chunk", {Answer("0") + Foreign("ABCDEF0123456789")}, "0"},
        {"a packet from 9049, then the answer", {Foreign("ABCDEF0123456789") + Answer("0")}, "0"},
        {"two answers in one chunk", {Answer("1") + Answer("0")}, "0"},
        {"an answer in three chunks", InPieces(Answer("ABCDEFGHIJKLMNOP"), 3), "ABCDEFGHIJKLMNOP"},
        {"noise, then an answer", {"\x11\x22\x33", Answer("KEY")}, "KEY"},
        {"only a packet from 9049", {Foreign("0")}, "??"},
    };
    return rows;
}

// The request 9049H05 is 8 bytes on the wire; once it is read, the device
// writes the row's chunks, each apart from the next.
std::thread PlayDevice(TPtyLine &pty, const TDeliveryRow &row)
{
    return std::thread([&pty, &row] {
        if (pty.Read(8).size() != 8)
            return;
        for (const std::string &chunk : row.Chunks) {
            (void)pty.Write(std::vector<std::uint8_t>(chunk.begin(), chunk.end()));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
}

// Only the row that proves the timeout waits out a short one.
int TimeoutFor(const TDeliveryRow &row)
{
    return row.Answer == "??" ? 300 : MustHappenWithinMs;
}

using AnswerDeliveryTest = MainWindowOnLineTest;

TEST_F(AnswerDeliveryTest, WindowAndHeadlessLineTakeTheSameAnswer)
{
    ASSERT_TRUE(FormIO->Comm->Active());
    TPtyLine headlessPty("KORVANA_COM2");
    ASSERT_TRUE(headlessPty.Ok());
    THeadlessLine headless;
    ASSERT_TRUE(headless.Open(headlessPty.SlavePath(), 9600));

    for (const TDeliveryRow &row : Rows()) {
        SCOPED_TRACE(row.Name);
        // A notification left from the row before is handled first.
        QCoreApplication::processEvents();

        Main().SetAnswerTimeoutForTesting(TimeoutFor(row));
        std::thread windowDevice = PlayDevice(FLine, row);
        std::string windowAnswer;
        Main().SendCommand("H05", Main().e_Answer, 1, windowAnswer);
        windowDevice.join();

        headless.SetAnswerTimeoutMs(TimeoutFor(row));
        std::thread headlessDevice = PlayDevice(headlessPty, row);
        const std::string headlessAnswer = headless.Exchange("H05");
        headlessDevice.join();

        EXPECT_EQ(windowAnswer, row.Answer);
        EXPECT_EQ(headlessAnswer, row.Answer);
    }
}

}  // namespace

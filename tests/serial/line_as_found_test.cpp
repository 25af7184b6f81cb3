// Other programs find the line as this one found it. While it holds a line
// at a standard speed, that speed reads as its own code, as stty reads it;
// every close puts the settings found at open back; and the record of the
// open lines, for the endings that close nothing in order, never outlives
// the line it was noted for.

#include "ClassicTermios.h"
#include "MasterTermios.h"
#include "SerialFixture.h"

#include "serial/BaudRate.h"
#include "serial/LineOpen.h"
#include "serial/OpenLines.h"

#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool IsStandardSpeed(std::uint32_t bitsPerSecond)
{
    switch (bitsPerSecond) {
    case 110:
    case 300:
    case 600:
    case 1200:
    case 2400:
    case 4800:
    case 9600:
    case 19200:
    case 38400:
    case 57600:
    case 115200: return true;
    default: return false;
    }
}

using LineAsFound = SerialFixture;

// Every speed of the table, held: the standard ones by their code, the
// others exactly in bit/s.
TEST_F(LineAsFound, StandardSpeedsReadAsTheirOwnCodeWhileHeld)
{
    for (std::size_t index = 0; index < BaudRateTable.size(); ++index) {
        const std::uint32_t speed = BaudRateTable[index];
        ASSERT_TRUE(Reopen(static_cast<TBaudRate>(index))) << speed;
        EXPECT_EQ(ReadMasterView(Line.Master()).OutputSpeed, speed);
        EXPECT_EQ(ReadMasterView(Line.Master()).InputSpeed, speed);
        EXPECT_EQ(ClassicSpeed(Line.Master()), IsStandardSpeed(speed) ? speed : 0u) << speed;
    }
    // The speed the update switches to, set on the open line.
    ASSERT_TRUE(Reopen(cbr9600));
    Comm->SetBaudRate(cbr57600);
    EXPECT_EQ(ClassicSpeed(Line.Master()), 57600u);
    Comm->SetBaudRate(cbr9600);
    EXPECT_EQ(ClassicSpeed(Line.Master()), 9600u);

    // stty itself, where it may open a line held exclusively (root may).
    if (::geteuid() != 0)
        return;
    QProcess stty;
    stty.start(QStringLiteral("stty"),
               {QStringLiteral("-F"), QString::fromStdString(Line.SlavePath()), QStringLiteral("speed")});
    ASSERT_TRUE(stty.waitForFinished(MustHappenWithinMs)) << stty.errorString().toStdString();
    EXPECT_EQ(stty.readAllStandardOutput().trimmed(), QByteArrayLiteral("9600"))
        << stty.readAllStandardError().toStdString();
}

// A port change, a close and the component's end each leave the line as
// it was before the first open, speed and every mode.
TEST_F(LineAsFound, EveryClosePutsBackTheSettingsFoundAtOpen)
{
    ASSERT_TRUE(SpoilLine(Line.Master(), false));
    const TMasterView found = ReadMasterView(Line.Master());
    ASSERT_TRUE(found.Ok);

    ASSERT_TRUE(Reopen(cbr57600));
    EXPECT_NE(ReadMasterView(Line.Master()), found);
    Comm->SetActive(false);
    EXPECT_EQ(ReadMasterView(Line.Master()), found) << "after a close";

    for (const TBaudRate speed : {cbr9600, CBR_11520, cbr115200})
        ASSERT_TRUE(Reopen(speed));
    EXPECT_EQ(ReadMasterView(Line.Master()).OutputSpeed, 115200u);
    Comm->SetActive(false);
    EXPECT_EQ(ReadMasterView(Line.Master()), found) << "after port changes";

    ASSERT_TRUE(Reopen(cbr9600));
    Comm.reset();
    EXPECT_EQ(ReadMasterView(Line.Master()), found) << "after the component's end";
}

// A closed line is forgotten: the next line on the same descriptor number
// is let go with its own settings, not with those of the line before it.
TEST(OpenLines, ALineIsForgottenWhenItIsClosed)
{
    TPtyLine cooked("KORVANA_COM2");
    TPtyLine plain("KORVANA_COM3");
    ASSERT_TRUE(cooked.Ok() && plain.Ok());
    ASSERT_TRUE(SpoilLine(cooked.Master(), false));
    const TMasterView cookedFound = ReadMasterView(cooked.Master());
    TOpenedLine first;
    ASSERT_EQ(OpenDeviceLine(plain.SlavePath(), 1200, first), TPortError::None);
    CloseDeviceLine(first.Handle, first.FoundAtOpen);
    const TMasterView plainFound = ReadMasterView(plain.Master());
    ASSERT_NE(cookedFound, plainFound);

    TOpenedLine line;
    ASSERT_EQ(OpenDeviceLine(cooked.SlavePath(), 9600, line), TPortError::None);
    const int handle = line.Handle;
    CloseDeviceLine(line.Handle, line.FoundAtOpen);
    EXPECT_EQ(ReadMasterView(cooked.Master()), cookedFound);

    ASSERT_EQ(OpenDeviceLine(plain.SlavePath(), 57600, line), TPortError::None);
    EXPECT_EQ(line.Handle, handle) << "the descriptor number is not reused: the case does not arise";
    LetOpenLinesGo();
    EXPECT_EQ(ReadMasterView(plain.Master()), plainFound);
    EXPECT_EQ(ReadMasterView(cooked.Master()), cookedFound);
    EXPECT_EQ(::fcntl(line.Handle, F_GETFD), -1) << "the ending let the line go";
}

}  // namespace

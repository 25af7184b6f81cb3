// The window's component and the flasher's headless line open a line the
// same way: exclusive, raw, reads that return at once, 8N1 at the asked speed.

#include "MasterTermios.h"
#include "SerialFixture.h"

#include "dialogue/HeadlessLine.h"
#include "serial/LineOpen.h"

namespace {

enum class TOpener { Component, HeadlessLine };

class LineOpenTest : public SerialFixture, public ::testing::WithParamInterface<TOpener> {};

TEST_P(LineOpenTest, OneOpenSequenceForBoth)
{
    ASSERT_TRUE(SpoilLine(Line.Master(), false));
    THeadlessLine headless;
    if (GetParam() == TOpener::Component)
        ASSERT_TRUE(Reopen(cbr57600));
    else
        ASSERT_TRUE(headless.Open("COM1", 57600));

    const TMasterView view = ReadMasterView(Line.Master());
    ASSERT_TRUE(view.Ok);
    EXPECT_EQ(view.OutputSpeed, 57600u);
    EXPECT_EQ(view.InputSpeed, 57600u);
    EXPECT_EQ(view.DataBits, 8u);
    EXPECT_FALSE(view.Parity);
    EXPECT_FALSE(view.TwoStopBits);
    EXPECT_TRUE(view.ModemLinesIgnored);
    EXPECT_TRUE(view.ReceiverOn);
    EXPECT_FALSE(view.Echo || view.Canonical || view.Signals || view.SoftwareFlow || view.InputTranslation
                 || view.OutputProcessing);
    EXPECT_EQ(view.MinChars, 0u);
    EXPECT_EQ(view.Timeout, 0u);

    // Held for this program alone.
    int other = -1;
    EXPECT_EQ(PortOpenDevice(Line.SlavePath(), other), TPortError::Busy);
    PortClose(other);
}

INSTANTIATE_TEST_SUITE_P(Openers, LineOpenTest, ::testing::Values(TOpener::Component, TOpener::HeadlessLine),
                         [](const ::testing::TestParamInfo<TOpener> &opener) {
                             return opener.param == TOpener::Component ? "Component" : "HeadlessLine";
                         });

// The sequence itself: a failed open says why and leaves no descriptor; a
// line without modem lines (no RTS) still opens cleanly.
TEST(OpenDeviceLine, FailureAndAPtyWithoutRts)
{
    TOpenedLine line;
    EXPECT_EQ(OpenDeviceLine("/nonexistent/tty", 9600, line), TPortError::NotFound);
    EXPECT_EQ(line.Handle, -1);
    EXPECT_EQ(line.Failure.Error, TPortError::NotFound);

    TPtyLine pty;
    ASSERT_TRUE(pty.Ok());
    ASSERT_EQ(OpenDeviceLine(pty.SlavePath(), 11520, line), TPortError::None);
    EXPECT_GT(line.Handle, 2);
    EXPECT_TRUE(line.FoundAtOpen.Valid);
    EXPECT_EQ(line.Settings.BaudRate, 11520u);
    EXPECT_EQ(line.Failure, TPortFailure{});
    ApplyDeviceSpeed(line.Handle, 9600, line.Settings, line.Failure);
    EXPECT_EQ(ReadMasterView(pty.Master()).OutputSpeed, 9600u);
    PortRelease(line.Handle, line.FoundAtOpen);
}

}  // namespace

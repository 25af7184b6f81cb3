// Line settings as the component applies them, seen from the device end.

#include "MasterTermios.h"
#include "SerialFixture.h"

namespace {

struct TSpeedCase {
    TBaudRate Index;
    std::uint32_t Speed;
    TBaudRate ReadBack;  // what reading BaudRate answers
};

class SpeedTest : public SerialFixture, public ::testing::WithParamInterface<TSpeedCase> {};

TEST_P(SpeedTest, EveryTableSpeedIsSetExactly)
{
    const TSpeedCase &c = GetParam();
    // Stored while closed, applied by the open.
    ASSERT_TRUE(Reopen(c.Index));
    TMasterView view = ReadMasterView(Line.Master());
    ASSERT_TRUE(view.Ok);
    EXPECT_EQ(view.OutputSpeed, c.Speed);
    EXPECT_EQ(view.InputSpeed, c.Speed);
    EXPECT_EQ(Comm->BaudRate(), c.ReadBack);

    // Applied at once on the open port.
    Comm->SetBaudRate(cbr110);
    EXPECT_EQ(ReadMasterView(Line.Master()).OutputSpeed, 110u);
    Comm->SetBaudRate(c.Index);
    view = ReadMasterView(Line.Master());
    EXPECT_EQ(view.OutputSpeed, c.Speed);
    EXPECT_EQ(view.InputSpeed, c.Speed);
    EXPECT_EQ(Comm->BaudRate(), c.ReadBack);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpeedTest,
    ::testing::Values(TSpeedCase{cbr9600, 9600, cbr9600}, TSpeedCase{cbr57600, 57600, cbr57600},
                      TSpeedCase{CBR_11520, 11520, cbr56000},  // the 18th entry, not 115200
                      TSpeedCase{cbr115200, 115200, cbr115200}, TSpeedCase{CBR_28800, 28800, cbr56000},
                      TSpeedCase{CBR_10400, 10400, cbr56000}, TSpeedCase{cbr14400, 14400, cbr14400},
                      TSpeedCase{cbr56000, 56000, cbr56000}, TSpeedCase{cbr128000, 128000, cbr128000},
                      TSpeedCase{cbr256000, 256000, cbr256000}));

using SpeedStoreTest = SerialFixture;

TEST_F(SpeedStoreTest, SpeedOutsideTheTableChangesNothing)
{
    ASSERT_TRUE(Reopen(cbr9600));
    Comm->SetBaudRate(static_cast<TBaudRate>(18));
    Comm->SetBaudRate(static_cast<TBaudRate>(255));
    EXPECT_EQ(ReadMasterView(Line.Master()).OutputSpeed, 9600u);
    Comm->SetActive(true);  // the stored index is still 9600's
    EXPECT_EQ(ReadMasterView(Line.Master()).OutputSpeed, 9600u);
}

TEST_F(SpeedStoreTest, ClosedPortAnswersTheSpeedLastWritten)
{
    Comm->SetBaudRate(cbr57600);
    EXPECT_EQ(Comm->BaudRate(), cbr57600);
    Comm->SetBaudRate(CBR_11520);
    EXPECT_EQ(Comm->BaudRate(), cbr56000);
}

// The line as the component leaves it after an open, whatever it was before.
class RawLineTest : public SerialFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(RawLineTest, OpenMakesTheLineRawEightNOneAndKeepsHardwareFlow)
{
    const bool hardwareFlow = GetParam();
    ASSERT_TRUE(SpoilLine(Line.Master(), hardwareFlow));
    ASSERT_TRUE(Reopen(cbr9600));
    const TMasterView view = ReadMasterView(Line.Master());
    ASSERT_TRUE(view.Ok);
    EXPECT_EQ(view.DataBits, 8u);
    EXPECT_FALSE(view.Parity);
    EXPECT_FALSE(view.TwoStopBits);
    EXPECT_TRUE(view.ModemLinesIgnored);
    EXPECT_TRUE(view.ReceiverOn);
    EXPECT_FALSE(view.Echo);
    EXPECT_FALSE(view.Canonical);
    EXPECT_FALSE(view.Signals);
    EXPECT_FALSE(view.Extended);
    EXPECT_FALSE(view.SoftwareFlow);
    EXPECT_FALSE(view.InputTranslation);
    EXPECT_FALSE(view.OutputProcessing);
    EXPECT_EQ(view.MinChars, 0u);
    EXPECT_EQ(view.Timeout, 0u);
    EXPECT_EQ(view.HardwareFlow, hardwareFlow);  // the driver's choice stays

    // Bytes that a cooked line would change pass unchanged both ways.
    const std::vector<std::uint8_t> awkward = {'\r', '\n', 0x03, 0x11, 0x13, 0x1A, 0x7F, 0xFF, 0x00};
    ASSERT_TRUE(Line.Write(awkward));
    ASSERT_TRUE(WaitForReceived(awkward.size()));
    EXPECT_EQ(Received(), awkward);
    Comm->Write(awkward.data(), static_cast<std::int32_t>(awkward.size()));
    EXPECT_EQ(Line.Read(awkward.size()), awkward);
}

INSTANTIATE_TEST_SUITE_P(HardwareFlow, RawLineTest, ::testing::Bool());

}  // namespace

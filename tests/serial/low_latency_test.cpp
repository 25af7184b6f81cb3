// Low-latency mode: asked of the driver at every open by the component and
// the headless line alike, and put back as it was found when the line is let
// go. The driver is a stand-in; the line a pseudo-terminal.

#include "SerialFixture.h"

#include "dialogue/HeadlessLine.h"
#include "serial/LineOpen.h"
#include "serial/SerialDevices.h"
#include "tests/support/FakeSerialDriver.h"

namespace {

using TKind = TFakeSerialDriver::TKind;
constexpr int LowLatencyFlag = static_cast<int>(ASYNC_LOW_LATENCY);
constexpr int OtherFlag = static_cast<int>(ASYNC_SPD_HI);

struct TDriverCase {
    const char *Name;
    TKind Kind;
    int FoundFlags;
    bool OnWhileOpen;  // the mode while the line is open
    int FlagsAfter;    // the flags once the line is let go
};

const TDriverCase DriverCases[] = {
    {"FtdiOff", TKind::WithFlags, OtherFlag, true, OtherFlag},
    {"AlreadyOn", TKind::WithFlags, LowLatencyFlag | OtherFlag, true, LowLatencyFlag | OtherFlag},
    {"NoFlags", TKind::WithoutFlags, 0, false, 0},
    {"Refused", TKind::RefusesToSet, 0, false, 0},
};

enum class TLetGo { ComponentClose, ComponentRelease, HeadlessRelease };

class LowLatencyTest : public SerialFixture,
                       public ::testing::WithParamInterface<std::tuple<TDriverCase, TLetGo>> {};

TEST_P(LowLatencyTest, OnWhileOpenAndAsFoundAfter)
{
    const auto &[driverCase, letGo] = GetParam();
    TFakeSerialDriver driver(driverCase.Kind, driverCase.FoundFlags);
    THeadlessLine headless;
    if (letGo == TLetGo::HeadlessRelease) {
        ASSERT_TRUE(headless.Open("COM1", 9600));
        EXPECT_EQ(headless.LowLatency(), driverCase.OnWhileOpen);
        EXPECT_EQ(headless.LastError(), TPortFailure{}) << "a driver without the mode is no failure";
    } else {
        ASSERT_TRUE(Reopen());
        EXPECT_EQ(Comm->LowLatency(), driverCase.OnWhileOpen);
        EXPECT_EQ(Comm->LastError(), TPortFailure{}) << "a driver without the mode is no failure";
    }
    EXPECT_EQ(driver.LowLatencyOn(), driverCase.OnWhileOpen);

    switch (letGo) {
    case TLetGo::ComponentClose: Comm->SetActive(false); break;
    case TLetGo::ComponentRelease: Comm->Release(); break;
    case TLetGo::HeadlessRelease: headless.Release(); break;
    }
    EXPECT_EQ(driver.Flags, driverCase.FlagsAfter);
    // A reopen asks again.
    ASSERT_TRUE(Reopen());
    EXPECT_EQ(driver.LowLatencyOn(), driverCase.OnWhileOpen);
}

std::string RowName(const ::testing::TestParamInfo<std::tuple<TDriverCase, TLetGo>> &row)
{
    static const char *const letGoNames[] = {"Close", "Release", "HeadlessRelease"};
    return std::string(std::get<0>(row.param).Name) + "_"
           + letGoNames[static_cast<int>(std::get<1>(row.param))];
}

INSTANTIATE_TEST_SUITE_P(Drivers, LowLatencyTest,
                         ::testing::Combine(::testing::ValuesIn(DriverCases),
                                            ::testing::Values(TLetGo::ComponentClose,
                                                              TLetGo::ComponentRelease,
                                                              TLetGo::HeadlessRelease)),
                         RowName);

using LowLatencyGoneTest = SerialFixture;

// Unplugged while open: the flag cannot be put back, and the close goes on.
TEST_F(LowLatencyGoneTest, AGoneDeviceIsClosedWithoutItsFlag)
{
    TFakeSerialDriver driver(TKind::WithFlags);
    ASSERT_TRUE(Reopen());
    ASSERT_TRUE(driver.LowLatencyOn());
    driver.Kind = TKind::Gone;
    Comm->SetActive(false);
    EXPECT_FALSE(Comm->Active());
    EXPECT_EQ(Comm->Handle(), 0);
    int again = -1;
    EXPECT_EQ(PortOpenDevice(Line.SlavePath(), again), TPortError::None) << "the line was not let go";
    PortClose(again);
}

}  // namespace

namespace {

// On a real adapter, named by KORVANA_TEST_PORT (e.g. an FTDI cable on
// /dev/ttyUSB0): the driver's own answer, and its latency timer in sysfs.
TEST(LowLatencyHardware, ARealAdapterTakesTheModeAndGetsItBack)
{
    const char *port = std::getenv("KORVANA_TEST_PORT");
    if (!port || !*port)
        GTEST_SKIP() << "KORVANA_TEST_PORT names no adapter";
    serial_struct before{};
    {
        int probe = -1;
        ASSERT_EQ(PortOpenDevice(port, probe), TPortError::None);
        const bool hasFlags = SerialIoctl().GetSerial(probe, before) == 0;
        PortClose(probe);
        if (!hasFlags)
            GTEST_SKIP() << port << ": the driver has no serial flags";
    }
    TOpenedLine line;
    ASSERT_EQ(OpenDeviceLine(port, 57600, line), TPortError::None);
    EXPECT_TRUE(line.LowLatency);
    const int latency = LatencyTimerMs(SystemDeviceTree(), port);
    if (latency >= 0) {
        EXPECT_EQ(latency, 1) << "an FTDI's timer in low-latency mode";
    }
    PortRelease(line.Handle, line.FoundAtOpen);

    int again = -1;
    ASSERT_EQ(PortOpenDevice(port, again), TPortError::None);
    serial_struct after{};
    ASSERT_EQ(SerialIoctl().GetSerial(again, after), 0);
    PortClose(again);
    EXPECT_EQ(after.flags & static_cast<int>(ASYNC_LOW_LATENCY),
              before.flags & static_cast<int>(ASYNC_LOW_LATENCY));
}

}  // namespace

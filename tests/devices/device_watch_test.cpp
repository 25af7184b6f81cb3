// The device monitor on the event loop: a batch of events arrives as one
// signal, woken by the descriptor, with no polling in between.

#include "serial/DeviceWatch.h"
#include "tests/support/FakeDeviceMonitor.h"
#include "tests/support/TestDeadline.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

TEST(DeviceWatch, EventsArriveAsTheyCome)
{
    auto owned = std::make_unique<TFakeDeviceMonitor>();
    TFakeDeviceMonitor &monitor = *owned;
    TDeviceWatch watch(std::move(owned));
    ASSERT_TRUE(watch.Watching());
    std::vector<TDeviceEvent> seen;
    QObject::connect(&watch, &TDeviceWatch::DevicesChanged, [&](const std::vector<TDeviceEvent> &events) {
        seen.insert(seen.end(), events.begin(), events.end());
    });
    QSignalSpy spy(&watch, &TDeviceWatch::DevicesChanged);

    monitor.Plug("/dev/ttyUSB0", {"/dev/serial/by-id/usb-FTDI-if00-port0"}, "0403:6001");
    monitor.Unplug("/dev/ttyACM0");
    ASSERT_TRUE(spy.wait(MustHappenWithinMs));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Action, TDeviceEvent::TAction::Added);
    EXPECT_EQ(seen[0].Node, "/dev/ttyUSB0");
    EXPECT_EQ(seen[0].Links, std::vector<std::string>{"/dev/serial/by-id/usb-FTDI-if00-port0"});
    EXPECT_EQ(seen[0].UsbId, "0403:6001");
    EXPECT_EQ(seen[1].Action, TDeviceEvent::TAction::Removed);

    // Nothing more has come: the monitor is read only when it is readable.
    EXPECT_TRUE(monitor.ReadEvents().empty());
}

TEST(DeviceWatch, WithoutAMonitorWatchesNothing)
{
    TDeviceWatch watch(nullptr);
    EXPECT_FALSE(watch.Watching());
}

// udev's own monitor: where the system has a udev socket, it opens, gives
// a descriptor, and reads nothing while no device comes or goes.
TEST(UdevMonitor, OpensWhereUdevIsReachable)
{
    std::string error;
    const auto monitor = OpenUdevMonitor(error);
    if (!monitor)
        GTEST_SKIP() << error;
    EXPECT_GE(monitor->Descriptor(), 0);
    (void)monitor->ReadEvents();  // never blocks
}

}  // namespace

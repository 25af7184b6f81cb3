// The one listing of serial devices over a fake sysfs and /dev tree: what it
// tells of each device beyond its name.

#include "serial/SerialDevices.h"
#include "tests/flash/TempTree.h"
#include "tests/support/FakeDeviceTree.h"

#include <gtest/gtest.h>

namespace {

// An adapter as the kernel shows it: the USB device with its ids, the
// interface, the tty's device and its driver.
void Adapter(const TTempTree &tree, const std::string &name, const std::string &driver,
             const std::string &usbId, int latencyMs = -1)
{
    // The USB folder is the same for every call, so two adapters in one tree would share idVendor
    // and idProduct.
    const std::string usb = "sys/devices/pci0000:00/usb1/1-2/";
    // Splits "0403:6001" at fixed places: four characters of vendor, then everything after the
    // colon.
    tree.File(usb + "idVendor", usbId.substr(0, 4) + "\n");
    tree.File(usb + "idProduct", usbId.substr(5) + "\n");
    const std::string port = usb + "1-2:1.0/" + name;
    tree.Dir(port);
    // The link lies inside the port's folder, so six steps up lead through 1-2:1.0, 1-2, usb1,
    // pci0000:00 and devices to sys.
    tree.Link(port + "/driver", "../../../../../../bus/usb-serial/drivers/" + driver);
    // The default of -1 leaves the file out, which is how a device without a latency timer looks.
    if (latencyMs >= 0)
        tree.File(port + "/latency_timer", std::to_string(latencyMs) + "\n");
    // Three steps up from the tty's class folder reach sys, so substr(4) cuts "sys/" off the
    // port's path before it is appended.
    tree.Link("sys/class/tty/" + name + "/device", "../../../" + port.substr(4));
    tree.File("dev/" + name);
}

TEST(SerialDevices, EachDeviceWithItsDriverUsbIdLatencyTimerAndByIdName)
{
    TTempTree tree;
    Adapter(tree, "ttyUSB0", "ftdi_sio", "0403:6001", 16);
    tree.File("sys/class/tty/ttyS0/type", "4\n");
    // Here device is a real folder, not a link, so four steps up from it reach sys.
    tree.Dir("sys/class/tty/ttyS0/device");
    tree.Link("sys/class/tty/ttyS0/device/driver", "../../../../bus/platform/drivers/serial8250");
    tree.File("dev/ttyS0");
    tree.Link("dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "../../ttyUSB0");

    const auto ports = ListSerialPorts(TFakeDeviceTree(tree.Root()));
    // Two devices and one link make three rows. ttyS0 comes first although the adapter was created
    // before it, and the link comes after both devices.
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].Path, "/dev/ttyS0");
    EXPECT_EQ(ports[0].Driver, "serial8250");
    EXPECT_EQ(ports[0].UsbId, "");
    EXPECT_EQ(ports[0].LatencyTimerMs, -1);
    EXPECT_EQ(ports[0].ById, "");

    EXPECT_EQ(ports[1].Path, "/dev/ttyUSB0");
    EXPECT_EQ(ports[1].Kind, TPortKind::UsbSerial);
    EXPECT_EQ(ports[1].Driver, "ftdi_sio");
    EXPECT_EQ(ports[1].UsbId, "0403:6001");
    EXPECT_EQ(ports[1].LatencyTimerMs, 16);
    EXPECT_EQ(ports[1].ById, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");

    // The link's row tells the same of the device it leads to.
    EXPECT_EQ(ports[2].Kind, TPortKind::ById);
    EXPECT_EQ(ports[2].Target, "/dev/ttyUSB0");
    EXPECT_EQ(ports[2].Driver, "ftdi_sio");
    EXPECT_EQ(ports[2].LatencyTimerMs, 16);
    // Asked by the link, the timer is still that of ttyUSB0. The next two give -1: ttyS0 has no
    // latency_timer file, and pts/3 has no sysfs entry in this tree.
    EXPECT_EQ(LatencyTimerMs(TDeviceTree(tree.Root()), ports[2].Path), 16);
    EXPECT_EQ(LatencyTimerMs(TDeviceTree(tree.Root()), "/dev/ttyS0"), -1);
    EXPECT_EQ(LatencyTimerMs(TDeviceTree(tree.Root()), "/dev/pts/3"), -1);
}

// A UART as Linux 6.5 and later show it: the tty's device is a port of the
// serial core's bus below its controller, both with the core's drivers
// ("port", "ctrl"); the listing names the UART's own driver above them.
TEST(SerialDevices, AUartBelowTheSerialCoresBusShowsItsOwnDriver)
{
    TTempTree tree;
    const std::string uart = "sys/devices/pnp0/00:00/";
    tree.Link(uart + "driver", "../../../bus/pnp/drivers/serial");
    tree.Link(uart + "subsystem", "../../../bus/pnp");
    tree.Link(uart + "00:00:0/driver", "../../../../bus/serial-base/drivers/ctrl");
    tree.Link(uart + "00:00:0/subsystem", "../../../../bus/serial-base");
    tree.Link(uart + "00:00:0/00:00:0.0/driver", "../../../../../bus/serial-base/drivers/port");
    tree.Link(uart + "00:00:0/00:00:0.0/subsystem", "../../../../../bus/serial-base");
    tree.File("sys/class/tty/ttyS0/type", "4\n");
    tree.Link("sys/class/tty/ttyS0/device", "../../../devices/pnp0/00:00/00:00:0/00:00:0.0");
    tree.File("dev/ttyS0");

    const auto ports = ListSerialPorts(TFakeDeviceTree(tree.Root()));
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0].Path, "/dev/ttyS0");
    EXPECT_EQ(ports[0].Driver, "serial");
}

TEST(SerialDevices, AByIdLinkFollowsItsAdapterAcrossARenumbering)
{
    TTempTree tree;
    const std::string link = "/dev/serial/by-id/usb-Prolific_PL2303-if00-port0";
    Adapter(tree, "ttyUSB0", "pl2303", "067b:2303");
    // substr(1) drops the leading slash, since the tree takes paths relative to its root.
    tree.Link(link.substr(1), "../../ttyUSB0");
    const TDeviceTree devices(tree.Root());
    EXPECT_EQ(devices.ResolvedPath(link), "/dev/ttyUSB0");

    // Unplugged, another adapter took ttyUSB0; plugged again, it is ttyUSB1.
    std::filesystem::remove(tree / link.substr(1));
    tree.Link(link.substr(1), "../../ttyUSB1");
    tree.File("dev/ttyUSB1");
    // Only the tty's name changes: the device link still ends in the folder called ttyUSB0 that
    // Adapter made, so both names lead to the same port folder.
    tree.Link("sys/class/tty/ttyUSB1/device", "../../../devices/pci0000:00/usb1/1-2/1-2:1.0/ttyUSB0");
    EXPECT_EQ(devices.ResolvedPath(link), "/dev/ttyUSB1");
    const auto ports = ListSerialPorts(devices);
    ASSERT_EQ(ports.size(), 3u);
    // ttyUSB0 is still listed, but the by-id name has moved with the link to ttyUSB1.
    EXPECT_EQ(ports[0].ById, "");
    EXPECT_EQ(ports[1].Path, "/dev/ttyUSB1");
    EXPECT_EQ(ports[1].ById, link);
}

TEST(SerialDevices, KindsInWords)
{
    EXPECT_EQ(PortKindText(TPortKind::Uart), "UART");
    EXPECT_EQ(PortKindText(TPortKind::UsbSerial), "USB serial");
    EXPECT_EQ(PortKindText(TPortKind::UsbModem), "USB modem");
    EXPECT_EQ(PortKindText(TPortKind::ById), "by-id link");
}

// A typed path on this system's own tree: a character device that is no
// terminal, a terminal of the kernel's, a file, nothing at all.
TEST(SerialDevices, TypedPathsThatNameNoSerialLine)
{
    TTempTree tree;
    const std::string file = tree.File("notes.txt", "text\n").string();
    const struct {
        std::string Path;
        TPortError Problem;
    } cases[] = {
        {"/dev/null", TPortError::NotATerminal},
        {"/dev/tty", TPortError::None},
        {"/dev/ptmx", TPortError::None},
        {file, TPortError::NotATerminal},
        {tree.Root().string(), TPortError::NotATerminal},
        {tree.Root().string() + "/nothing-here", TPortError::NotFound},
        {"", TPortError::None},
    };
    for (const auto &typed : cases)
        EXPECT_EQ(TypedDeviceProblem(SystemDeviceTree(), typed.Path, {}), typed.Problem) << typed.Path;
}

}  // namespace

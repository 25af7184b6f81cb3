// The lines of --list-ports over a fake sysfs and /dev tree.

#include "TempTree.h"

#include "serial/PortFailureText.h"
#include "tests/support/FakeDeviceTree.h"
#include "tools/flash/RunRecords.h"

#include "tools/flash/PortListing.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class PortListing : public ::testing::Test {
protected:
    // A ttyS name as the serial driver makes it: with a device and a UART type
    // (4 is a 16550A; 0 is "nothing answered").
    void Uart(const std::string &name, const std::string &type, bool withDevice = true)
    {
        Tree.File("sys/class/tty/" + name + "/type", type + "\n");
        if (withDevice)
            Tree.Dir("sys/class/tty/" + name + "/device");
        Tree.File("dev/" + name);
    }
    void Usb(const std::string &name, bool withNode = true)
    {
        Tree.Dir("sys/class/tty/" + name + "/device");
        if (withNode)
            Tree.File("dev/" + name);
    }
    std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        for (const TListedPort &port : ListSerialPorts(Devices))
            lines.push_back(PortListLine(port));
        return lines;
    }

    TTempTree Tree;
    TFakeDeviceTree Devices{Tree.Root()};
};

TEST_F(PortListing, UartsOnlyWhereSysfsShowsOne)
{
    Uart("ttyS0", "4");
    Uart("ttyS1", "0");         // a name without a UART
    Uart("ttyS2", "4", false);  // no device behind the name
    Uart("ttyS10", "4");        // after ttyS3, not after ttyS1
    Tree.Dir("sys/class/tty/ttyS3/device");
    Tree.File("sys/class/tty/ttyS3/port", "0x2E8\n");  // no type shown: the I/O port tells
    Tree.File("dev/ttyS3");
    Tree.Dir("sys/class/tty/ttyS4/device");
    Tree.File("sys/class/tty/ttyS4/port", "0x0\n");
    Tree.File("dev/ttyS4");
    Tree.Dir("sys/class/tty/ttyS5/device");  // neither type nor port
    Tree.File("dev/ttyS5");
    Uart("ttySAC0", "4");  // another driver's name, not a ttyS number
    for (const char *other : {"tty0", "tty1", "console", "ptmx", "ttyprintk"})
        Tree.Dir(std::string("sys/class/tty/") + other);

    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "/dev/ttyS0 (UART): may open",
                           "/dev/ttyS3 (UART): may open",
                           "/dev/ttyS10 (UART): may open",
                       }));
}

TEST_F(PortListing, UsbAdaptersModemsAndByIdLinks)
{
    Uart("ttyS0", "4");
    Usb("ttyUSB1");
    Usb("ttyUSB0");
    Usb("ttyUSB2", false);  // in sysfs, but udev has not made the node: nothing to open
    Usb("ttyACM0");
    Tree.Link("dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "../../ttyUSB0");
    Tree.Link("dev/serial/by-id/usb-Arduino_Uno_7573-if00", "/dev/ttyACM0");  // absolute: within the root
    Tree.Link("dev/serial/by-id/usb-Gone_Adapter-if00-port0", "../../ttyUSB7");
    Tree.File("dev/serial/by-id/not-a-link");

    EXPECT_EQ(Lines(),
              (std::vector<std::string>{
                  "/dev/ttyS0 (UART): may open",
                  "/dev/ttyUSB0 (USB serial): may open",
                  "/dev/ttyUSB1 (USB serial): may open",
                  "/dev/ttyACM0 (USB modem): may open",
                  "/dev/serial/by-id/usb-Arduino_Uno_7573-if00 -> /dev/ttyACM0: may open",
                  "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 -> /dev/ttyUSB0: may open",
                  "/dev/serial/by-id/usb-Gone_Adapter-if00-port0 -> /dev/ttyUSB7: not there",
              }));
}

// --list-ports --json: one record a line, and the by-id name each port's
// record carries.
TEST_F(PortListing, JsonRecordsAndTheByIdNameOfAPort)
{
    Usb("ttyUSB0");
    Usb("ttyUSB1");
    const std::string byId = "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0";
    Tree.Link(byId.substr(1), "../../ttyUSB0");
    Devices.AccessOf["/dev/ttyUSB1"] = TPortAccess::NoPermission;
    const auto ports = ListSerialPorts(Devices);
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(PortRecordJson(ports[0]),
              "{\"record\":\"port\",\"path\":\"/dev/ttyUSB0\",\"kind\":\"USB serial\",\"target\":null,"
              "\"byId\":\""
                  + byId + "\",\"driver\":null,\"usbId\":null,\"latencyTimerMs\":null,\"access\":\"may open\",\"hint\":null}");
    EXPECT_NE(PortRecordJson(ports[1]).find("\"access\":\"no permission\",\"hint\":\"add this user"),
              std::string::npos)
        << PortRecordJson(ports[1]);
    EXPECT_NE(PortRecordJson(ports[2]).find("\"kind\":\"by-id link\",\"target\":\"/dev/ttyUSB0\""),
              std::string::npos)
        << PortRecordJson(ports[2]);

    EXPECT_EQ(ByIdNameOf({"x", byId}, ports, Devices), byId);
    EXPECT_EQ(ByIdNameOf({"x", "/dev/ttyUSB0"}, ports, Devices), byId);
    EXPECT_EQ(ByIdNameOf({"x", "/dev/ttyUSB1"}, ports, Devices), "");
}

TEST_F(PortListing, EachLineSaysWhetherThisUserMayOpenIt)
{
    Usb("ttyUSB0");
    Usb("ttyACM0");
    Tree.Link("dev/serial/by-id/usb-FTDI-if00-port0", "../../ttyUSB0");
    Tree.Link("dev/serial/by-id/usb-Gone-if00-port0", "../../ttyUSB9");
    // The check is asked about the device itself, and about each link.
    Devices.AccessOf["/dev/ttyUSB0"] = TPortAccess::NoPermission;
    Devices.AccessOf["/dev/ttyUSB9"] = TPortAccess::Missing;
    const auto ports = ListSerialPorts(Devices);
    ASSERT_EQ(ports.size(), 4u);
    EXPECT_EQ(Devices.Asked,
              (std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB9"}));
    EXPECT_EQ(ports[0].Access, TPortAccess::NoPermission);
    EXPECT_EQ(ports[2].Access, TPortAccess::NoPermission);
    EXPECT_EQ(ports[2].Target, "/dev/ttyUSB0");
    EXPECT_EQ(ports[3].Access, TPortAccess::Missing);

    const std::string denied = PortListLine(ports[0]);
    EXPECT_EQ(denied.rfind("/dev/ttyUSB0 (USB serial): no permission; add this user to the group ", 0), 0u)
        << denied;
    EXPECT_NE(denied.find("sudo usermod -aG"), std::string::npos) << denied;
    EXPECT_EQ(PortListLine(ports[3]), "/dev/serial/by-id/usb-Gone-if00-port0 -> /dev/ttyUSB9: not there");
}

TEST_F(PortListing, TheHintNamesTheDevicesGroup)
{
    EXPECT_NE(PermissionHint("dialout").find("group dialout (sudo usermod -aG dialout \"$USER\")"),
              std::string::npos);
    EXPECT_NE(PermissionHint("uucp").find("group uucp (sudo usermod -aG uucp"), std::string::npos);
    // Root's own group is none to join, an unknown group neither: serial lines are dialout's.
    EXPECT_NE(PermissionHint("root").find("group dialout"), std::string::npos);
    EXPECT_NE(PermissionHint("").find("group dialout"), std::string::npos);
}

TEST_F(PortListing, AnEmptyOrMissingTreeListsNothing)
{
    EXPECT_TRUE(ListSerialPorts(Devices).empty());
    EXPECT_TRUE(ListSerialPorts(TDeviceTree(Tree / "no-such-root")).empty());
}

TEST_F(PortListing, NamesFromTheLinksAreShownSafely)
{
    Usb("ttyUSB0");
    Tree.Link("dev/serial/by-id/usb-Evil\x1B[2J-if00", "../../ttyUSB0");
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "/dev/serial/by-id/usb-Evil\\x1B[2J-if00 -> /dev/ttyUSB0: may open");
}

// The real check asks the system about this user's rights, without opening.
TEST(UserAccess, AsksTheSystemWithoutOpening)
{
    TTempTree tree;
    const TDeviceTree devices(tree.Root());
    const auto device = tree.File("dev/ttyUSB0");
    EXPECT_EQ(devices.Access("/dev/ttyUSB0"), TPortAccess::MayOpen);
    EXPECT_EQ(devices.Access("/dev/ttyUSB1"), TPortAccess::Missing);
    EXPECT_EQ(devices.Access("/dev/ttyUSB0/x"), TPortAccess::Missing);
    ::chmod(device.c_str(), 0);
    // Root may open anything; anyone else now may not.
    EXPECT_EQ(devices.Access("/dev/ttyUSB0"),
              ::geteuid() == 0 ? TPortAccess::MayOpen : TPortAccess::NoPermission);
}

}  // namespace

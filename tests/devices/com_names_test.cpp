// Which device a COM name opens: KORVANA_COMn, then the assignment kept
// under the user's configuration folder, then /dev/ttyS(n-1); and how an
// assigned by-id link behaves when its adapter is renumbered or gone.

#include "tests/support/PrivateConfig.h"

#include "serial/PortAssignment.h"
#include "tests/support/FakeDeviceTree.h"
#include "tests/support/PtyLine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace {

struct TComCase {
    const char *Name;
    const char *Redirect;  // KORVANA_<Name>, or null for unset
    const char *Assigned;  // the assignment kept for the name, or null
    const char *Path;      // what the name opens; empty: not a COM name
    TComSource Source;
};

class ComNames : public ::testing::TestWithParam<TComCase> {
protected:
    TPrivateConfig Config;
};

TEST_P(ComNames, EnvironmentThenAssignmentThenTtyS)
{
    const TComCase &c = GetParam();
    const std::string variable = std::string("KORVANA_") + c.Name;
    if (c.Redirect)
        ::setenv(variable.c_str(), c.Redirect, 1);
    if (c.Assigned) {
        std::string error;
        ASSERT_TRUE(WritePortAssignment(c.Name, c.Assigned, error)) << error;
    }
    EXPECT_EQ(PortDevicePath(c.Name), c.Path);
    const auto device = ResolveComName(c.Name);
    EXPECT_EQ(device.has_value(), *c.Path != '\0');
    if (device) {
        EXPECT_EQ(device->Source, c.Source);
    }
    ::unsetenv(variable.c_str());
}

constexpr const char *Link = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";

INSTANTIATE_TEST_SUITE_P(
    Names, ComNames,
    ::testing::Values(TComCase{"COM1", nullptr, nullptr, "/dev/ttyS0", TComSource::Default},
                      TComCase{"COM4", nullptr, nullptr, "/dev/ttyS3", TComSource::Default},
                      TComCase{"COM2", "/dev/pts/7", nullptr, "/dev/pts/7", TComSource::Environment},
                      TComCase{"COM3", "", nullptr, "/dev/ttyS2", TComSource::Default},  // empty is unset
                      TComCase{"COM2", nullptr, Link, Link, TComSource::Assignment},
                      TComCase{"COM2", "/dev/pts/7", Link, "/dev/pts/7", TComSource::Environment},
                      TComCase{"COM0", nullptr, nullptr, "", TComSource::Default},
                      TComCase{"COM01", nullptr, nullptr, "", TComSource::Default},
                      TComCase{"COM", nullptr, nullptr, "", TComSource::Default},
                      TComCase{"COM1x", nullptr, nullptr, "", TComSource::Default},
                      TComCase{"COM257", nullptr, nullptr, "", TComSource::Default},
                      TComCase{"LPT1", nullptr, nullptr, "", TComSource::Default},
                      TComCase{"com1", nullptr, nullptr, "", TComSource::Default}));

TEST(PortAssignment, KeptPerUserInOneFileAndRemovedByAnEmptyDevice)
{
    TPrivateConfig config;
    EXPECT_EQ(PortAssignmentFile(), config.Folder() / "korvana" / "ports.conf");
    EXPECT_TRUE(ReadPortAssignments().empty());

    std::string error;
    ASSERT_TRUE(WritePortAssignment("COM2", Link, error)) << error;
    ASSERT_TRUE(WritePortAssignment("COM3", "/dev/ttyACM0", error)) << error;
    ASSERT_TRUE(WritePortAssignment("COM2", "/dev/ttyUSB4", error)) << error;
    EXPECT_EQ(ReadPortAssignments(),
              (std::map<std::string, std::string>{{"COM2", "/dev/ttyUSB4"}, {"COM3", "/dev/ttyACM0"}}));
    ASSERT_TRUE(WritePortAssignment("COM2", "", error)) << error;
    EXPECT_EQ(ReadPortAssignments(), (std::map<std::string, std::string>{{"COM3", "/dev/ttyACM0"}}));
    EXPECT_FALSE(std::filesystem::exists(PortAssignmentFile().string() + ".new"));

    // What cannot be kept is refused and changes nothing.
    EXPECT_FALSE(WritePortAssignment("LPT1", "/dev/ttyUSB0", error));
    EXPECT_NE(error.find("LPT1"), std::string::npos);
    EXPECT_FALSE(WritePortAssignment("COM1", "/dev/tty\nUSB0", error));
    EXPECT_EQ(ReadPortAssignments().size(), 1u);

    // A hand-edited file: comments, blank lines and CR LF pass by; the first
    // line that is no assignment is named, and the names it leaves without a
    // device open nothing.
    std::ofstream(PortAssignmentFile())
        << "# mine\r\n\r\nCOM1=/dev/ttyUSB1\r\nLPT1=/dev/lp0\nCOM2=\nnonsense\n";
    EXPECT_EQ(ReadPortAssignments(), (std::map<std::string, std::string>{{"COM1", "/dev/ttyUSB1"}}));
    EXPECT_EQ(LoadPortAssignments().Error.Line, 4u);
    EXPECT_EQ(PortDevicePath("COM1"), "/dev/ttyUSB1");
    EXPECT_EQ(PortDevicePath("COM2"), "");
    EXPECT_EQ(ResolveComName("COM2")->Source, TComSource::Unreadable);
}

TEST(PortAssignment, WithoutAConfigFolderNothingIsKept)
{
    TPrivateConfig config;
    const char *home = std::getenv("HOME");
    const std::string kept = home ? home : "";
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("HOME");
    std::string error;
    EXPECT_TRUE(PortAssignmentFile().empty());
    EXPECT_FALSE(WritePortAssignment("COM2", Link, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(PortDevicePath("COM2"), "/dev/ttyS1");
    if (home)
        ::setenv("HOME", kept.c_str(), 1);
}

// The adapter behind an assigned by-id link, played by a pseudo-terminal: a
// renumbering still opens it; with the link gone the open fails as not
// found, and nothing else is opened in its place.
TEST(PortAssignment, AnAssignedLinkOpensItsAdapterOrNothing)
{
    TPrivateConfig config;
    TTempTree tree;
    TPtyLine adapter("KORVANA_COM9");
    ASSERT_TRUE(adapter.Ok());
    ::unsetenv("KORVANA_COM9");
    const TFakeDeviceTree devices(tree.Root());
    tree.Link("dev/ttyUSB0", adapter.SlavePath());
    tree.Link(std::string(Link).substr(1), "../../ttyUSB0");
    tree.File("dev/ttyS1");  // COM2's default: must never be opened in the adapter's place
    std::string error;
    ASSERT_TRUE(WritePortAssignment("COM2", Link, error)) << error;

    int handle = -1;
    ASSERT_EQ(devices.Open(PortDevicePath("COM2"), handle), TPortError::None);
    PortClose(handle);

    // Re-plugged as ttyUSB1.
    std::filesystem::remove(tree / "dev/ttyUSB0");
    std::filesystem::remove(tree / std::string(Link).substr(1));
    tree.Link("dev/ttyUSB1", adapter.SlavePath());
    tree.Link(std::string(Link).substr(1), "../../ttyUSB1");
    ASSERT_EQ(devices.Open(PortDevicePath("COM2"), handle), TPortError::None);
    EXPECT_EQ(devices.ResolvedPath(PortDevicePath("COM2")), "/dev/ttyUSB1");
    PortClose(handle);

    // Unplugged: the link is gone.
    std::filesystem::remove(tree / std::string(Link).substr(1));
    EXPECT_EQ(PortDevicePath("COM2"), Link);
    EXPECT_EQ(devices.Open(PortDevicePath("COM2"), handle), TPortError::NotFound);
    EXPECT_EQ(handle, -1);
}

}  // namespace

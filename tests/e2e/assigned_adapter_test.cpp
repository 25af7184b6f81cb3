// A USB adapter assigned to COM1 by its by-id link, in a device tree of the
// test's own: pulled mid-update, it comes back under another number, and the
// next Start finds it by its link and completes the update.

#include "UpdateRunFixture.h"

#include "serial/DeviceTree.h"
#include "serial/PortAssignment.h"
#include "serial/UIO.h"
#include "tests/flash/TempTree.h"
#include "tests/support/PrivateConfig.h"

#include <QLabel>

namespace {

TEST_F(UpdateRunTest, AnAssignedAdapterComesBackRenumberedAndStartCompletes)
{
    TPrivateConfig config;  // no KORVANA_COMn: COM1 is the assignment's
    TTempTree tree;
    const TDeviceTree devices(tree.Root());
    const std::string link = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    const auto node = [&](const char *name) { return QString::fromStdString((tree / name).string()); };
    tree.Dir("dev/serial/by-id");

    ASSERT_TRUE(FSim.Start({"--hangup-after", "N:3000", "--link", node("dev/ttyUSB0")}))
        << FSim.ErrorText().toStdString();
    tree.Link(link.substr(1), "../../ttyUSB0");
    std::string error;
    ASSERT_TRUE(WritePortAssignment("COM1", link, error)) << error;
    ::unsetenv("KORVANA_COM1");

    CreateWindows();
    FormIO->SetDeviceTree(&devices);
    ShowMainWindow();
    ASSERT_TRUE(FormIO->Comm->Active());
    EXPECT_EQ(FormIO->Comm->OpenedDevice(), link);
    LoadPackage();
    PressStart();
    EXPECT_EQ(LastLogLine(), log_text::Error(3));
    EXPECT_FALSE(FormIO->Comm->Active());
    ASSERT_TRUE(FSim.WaitForExit());
    (void)FSim.Stop();

    // Plugged in again, it is ttyUSB1 now; udev moves its by-id link.
    std::filesystem::remove(tree / link.substr(1));
    ASSERT_TRUE(FSim.Start({"--link", node("dev/ttyUSB1")})) << FSim.ErrorText().toStdString();
    tree.Link(link.substr(1), "../../ttyUSB1");
    PressStart();
    EXPECT_TRUE(FormIO->Comm->Active());
    EXPECT_EQ(FormIO->lStatus->text(), QStringLiteral("True"));
    EXPECT_EQ(Log(), CompleteRunLog(DefaultIdentityLines()));
    const auto report = FSim.Stop();
    ASSERT_TRUE(report) << FSim.ErrorText().toStdString();
    EXPECT_TRUE(report->Image == ExpectedImage());
    FormIO->SetDeviceTree(nullptr);
}

}  // namespace

// The flashing station on real lines: korvana-flash --watch in-process with
// the program's line factory, korvana-sim as the adapters, and a fake device
// monitor that announces them as udev would.

#include "FlashRunSupport.h"

#include "package/PackageLayout.h"
#include "sim/harness/SimulatorProcess.h"
#include "tests/support/FakeDeviceMonitor.h"
#include "tools/flash/FlashProgram.h"
#include "tools/flash/HeadlessLinkFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {

// Two adapters plugged in, a GPS receiver beside them; one adapter is pulled
// at its 100th block and comes back on a new node under the same by-id name.
TEST(StationEndToEnd, AdaptersAsTheyComeOnePulledAndBackAGpsLeftAlone)
{
    TTempTree tree;
    const std::filesystem::path package = WriteSamplePackage(tree);
    TSimulatorProcess first;
    // This adapter has only part of the image when its line drops, so it is stopped and checked
    // apart from the other two at the end.
    TSimulatorProcess pulled;
    TSimulatorProcess back;
    ASSERT_TRUE(first.Start()) << first.ErrorText().toStdString();
    ASSERT_TRUE(pulled.Start({"--hangup-after", "N:100"})) << pulled.ErrorText().toStdString();
    ASSERT_TRUE(back.Start()) << back.ErrorText().toStdString();

    const std::string byIdFirst = "/dev/serial/by-id/usb-FTDI_FT232R_SIM1-if00-port0";
    const std::string byIdPulled = "/dev/serial/by-id/usb-FTDI_FT232R_SIM2-if00-port0";
    TFakeDeviceMonitor monitor;
    monitor.Plug(first.SlavePath().toStdString(), {byIdFirst}, "0403:6001");
    // The by-id name does not match usb-FTDI_*, so the receiver must give no device record and
    // take none of the three places of --max.
    monitor.Plug("/dev/ttyACM-korvana-none", {"/dev/serial/by-id/usb-u-blox_GNSS_receiver-if00"},
                 "1546:01a7");
    monitor.Plug(pulled.SlavePath().toStdString(), {byIdPulled}, "0403:6001");
    // Unplug comes before the second Plug, so byIdPulled names one node at a time: first the node
    // of pulled, then that of back.
    monitor.Unplug(pulled.SlavePath().toStdString());
    monitor.Plug(back.SlavePath().toStdString(), {byIdPulled}, "0403:6001");

    TCapture out;
    TCapture err;
    TFlashEnvironment environment;
    environment.Out = out.File();
    environment.Err = err.File();
    environment.Factory = HeadlessLinkFactory;
    // The program gets a wrapper of its own around a reference, so monitor stays with the test and
    // must outlive the run.
    environment.Monitor = [&monitor](std::string &) { return std::make_unique<TBorrowedMonitor>(monitor); };
    // Three matching plugs are announced, SIM1 once and SIM2 twice, so --max 3 counts a returning
    // adapter as a new device.
    const std::vector<std::string> args{package.string(), "--watch", "--match", "usb-FTDI_*", "--max", "3",
                                        "--json",         "--quiet", "--trace"};
    const int status = RunFlashProgram(args, environment);
    const std::string json = out.Text();
    const std::string messages = err.Text();

    // One failed device decides the exit status, though the other two were updated.
    EXPECT_EQ(status, 4) << messages;
    std::vector<std::string> lines;
    std::istringstream in(json);
    for (std::string line; std::getline(in, line);)
        if (line.find("\"record\":\"device\"") != std::string::npos)
            lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u) << json;
    std::size_t updated = 0;
    // No order of records is assumed. Of the three, the failed one for byIdPulled is skipped and
    // the other two must say updated; without the failed record the count would be 3.
    for (const std::string &line : lines) {
        if (line.find("\"port\":\"" + byIdPulled + "\",\"outcome\":\"device-failed\",\"errorCode\":\"#003\"")
            != std::string::npos)
            continue;
        EXPECT_NE(line.find("\"outcome\":\"updated\""), std::string::npos) << line;
        ++updated;
    }
    EXPECT_EQ(updated, 2u) << json;
    // The trace makes the messages long, so a failure prints just the last 4000 characters, where
    // there are that many.
    EXPECT_NE(messages.find("3 devices: updated 2, port-failed 0, device-failed 1,"), std::string::npos)
        << messages.substr(messages.size() > 4000 ? messages.size() - 4000 : 0);
    // Each plug's line traced as a --port's would be.
    EXPECT_NE(messages.find(byIdFirst + ": sent 00 "), std::string::npos);
    EXPECT_NE(messages.find(byIdPulled + ": received 00 "), std::string::npos);

    // Only the first PackageImageSentSize bytes of the sample are compared, the part that goes
    // over the line.
    const QByteArray image(reinterpret_cast<const char *>(SampleImage().data()), PackageImageSentSize);
    for (TSimulatorProcess *sim : {&first, &back}) {
        const auto report = sim->Stop();
        ASSERT_TRUE(report);
        EXPECT_TRUE(report->Image == image);
    }
    const auto report = pulled.Stop();
    ASSERT_TRUE(report);
    // Shows that the failed record comes from the planned hang-up and not from some other fault of
    // the line.
    EXPECT_EQ(report->Reason, QStringLiteral("hangup"));
}

}  // namespace

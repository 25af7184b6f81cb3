// The flashing station, in-process: a fake device monitor that gains and
// loses devices, scripted devices behind the line factory, and the rule
// that each plug of a matching device is flashed once.

#include "FlashRunSupport.h"

#include "dialogue/FirmwareUpdate.h"
#include "tests/support/FakeDeviceMonitor.h"
#include "tools/flash/PlugTracker.h"

#include <atomic>
#include <csignal>

#include <unistd.h>

namespace {

// Runs the flashing station in-process, with plug events from a fake monitor and scripted devices
// in place of real lines. A Station test pushes events and sets scripts first, then calls Run,
// which returns once the station has ended, and last reads the exit status, the output and each
// device's record. Scripts and records are looked up by the by-id name, not by the node. The
// PlugTracker and DeviceMatch tests put the same kind of events straight to the rules, without a
// run.
struct TFakeAdapter {
    std::string Node;
    std::string ById;
    std::string UsbId;
};

// A and B share a USB id and differ in their by-id names, so an id pattern takes both while a glob
// can pick one. The GPS receiver differs in both.
const TFakeAdapter AdapterA{"/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0", "0403:6001"};
const TFakeAdapter AdapterB{"/dev/ttyUSB1", "/dev/serial/by-id/usb-FTDI_FT232R_B2-if00-port0", "0403:6001"};
const TFakeAdapter Gps{"/dev/ttyACM0", "/dev/serial/by-id/usb-u-blox_GNSS_receiver-if00", "1546:01a7"};

TDeviceEvent Added(const TFakeAdapter &adapter)
{
    return {TDeviceEvent::TAction::Added, adapter.Node, {adapter.ById}, adapter.UsbId};
}

// A removal carries no links, so a plug has to be found again by its node.
TDeviceEvent Removed(const TFakeAdapter &adapter)
{
    return {TDeviceEvent::TAction::Removed, adapter.Node, {}, adapter.UsbId};
}

class Station : public ::testing::Test {
protected:
    // The package, --watch and --json come first and the test's own options after them. The
    // temporary tree serves as the root for device paths.
    TFlashRunResult Run(std::vector<std::string> extra)
    {
        std::vector<std::string> args{Package.string(), "--watch", "--json"};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunFlash(args, Devices, Tree.Root(), &Monitor);
    }
    // Keeps the device records in the order they were printed and drops the summary and any other
    // record.
    static std::vector<std::string> JsonLines(const TFlashRunResult &run)
    {
        std::vector<std::string> lines;
        std::istringstream in(run.Out);
        for (std::string line; std::getline(in, line);)
            if (line.find("\"record\":\"device\"") != std::string::npos)
                lines.push_back(line);
        return lines;
    }

    TTempTree Tree;
    // Members are initialised in the order they are declared, so Tree must stay above Package,
    // which is written into it.
    std::filesystem::path Package = WriteSamplePackage(Tree);
    TFakeDevices Devices;
    TFakeDeviceMonitor Monitor;
};

// Two adapters plugged in together are flashed together; the GPS receiver
// beside them is left alone, and an add announced twice is one plug.
TEST_F(Station, TwoPlugsAtOnceAreFlashedTogetherAndOtherDevicesLeftAlone)
{
    TRendezvous bothInBlocks(2);
    for (const TFakeAdapter *adapter : {&AdapterA, &AdapterB})
        Devices.Script(adapter->ById).OnExchange =
            [&bothInBlocks, first = std::make_shared<bool>(true)](const std::string &command) {
                if (command[0] == 'N' && *first) {
                    *first = false;
                    bothInBlocks.ArriveAndWait();
                }
            };
    std::atomic<bool> gpsOpened{false};
    Devices.Script(Gps.ById).OnExchange = [&gpsOpened](const std::string &) { gpsOpened = true; };
    Monitor.Push(Added(AdapterA));
    Monitor.Push(Added(Gps));
    Monitor.Push(Added(AdapterA));
    Monitor.Push(Added(AdapterB));
    // One attached before the start, and a modem: neither is flashed.
    for (const std::string name : {"ttyUSB5", "ttyACM3"}) {
        Tree.Dir("sys/class/tty/" + name);
        Tree.File("dev/" + name);
    }
    Tree.Link("dev/serial/by-id/usb-FTDI_FT232R_OLD-if00-port0", "../../ttyUSB5");
    Tree.Link("dev/serial/by-id/usb-Modem_X-if00", "../../ttyACM3");

    const auto run = Run({"--match", "usb-FTDI_*", "--max", "2"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(bothInBlocks.Met()) << "the two updates did not run at the same time";
    EXPECT_FALSE(gpsOpened);
    for (const TFakeAdapter *adapter : {&AdapterA, &AdapterB}) {
        TFakeRecord &record = Devices.Record(adapter->ById);
        EXPECT_EQ(record.Count('j'), 1u) << adapter->ById;
        EXPECT_EQ(record.Count('N'), FirmwareBlockCount) << adapter->ById;
        EXPECT_EQ(record.Releases, 1) << adapter->ById;
    }
    const auto json = JsonLines(run);
    ASSERT_EQ(json.size(), 2u) << run.Out;
    for (const std::string &line : json)
        EXPECT_TRUE(Contains(line, "\"outcome\":\"updated\"")) << line;
    EXPECT_TRUE(Contains(run.Out, "\"port\":\"" + AdapterA.ById + "\"")) << run.Out;
    EXPECT_TRUE(Contains(json[0], "\"byId\":\"/dev/serial/by-id/usb-FTDI_FT232R_")) << json[0];
    // The summary record comes last, once the station has ended.
    EXPECT_TRUE(
        Contains(run.Out.substr(run.Out.rfind('\n', run.Out.size() - 2) + 1), "{\"record\":\"summary\""))
        << run.Out;
    EXPECT_TRUE(Contains(run.Out, "\"devices\":2,\"counts\":{\"updated\":2,")) << run.Out;
    // The plug left alone is named by what tells it apart.
    EXPECT_TRUE(Contains(run.Err,
                         "korvana-flash: /dev/ttyACM0 plugged in (usb-u-blox_GNSS_receiver-if00, "
                         "1546:01a7): it does not match 'usb-FTDI_*', left alone\n"))
        << run.Err;
    EXPECT_TRUE(Contains(run.Err, AdapterA.ById + ": plugged in (/dev/ttyUSB0), flashing")) << run.Err;
    EXPECT_TRUE(Contains(run.Err, AdapterB.ById + ": updated, 7680 blocks in ")) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "--max 2 reached")) << run.Err;
    EXPECT_TRUE(Contains(run.Err,
                         "/dev/serial/by-id/usb-FTDI_FT232R_OLD-if00-port0: attached before the station "
                         "started; unplug it and plug it in again to flash it"))
        << run.Err;
    EXPECT_FALSE(Contains(run.Err, "usb-Modem_X")) << run.Err;
    EXPECT_TRUE(
        Contains(run.Err, "korvana-flash: 2 devices: updated 2, port-failed 0, device-failed 0, stopped 0"))
        << run.Err;
}

// Pulled at its 100th block (the line then answers nothing) and plugged in
// again at once: the run fails with #003, and once it has let the port go
// the device is flashed afresh.
TEST_F(Station, ADevicePulledMidUpdateIsFlashedAgainWhenPluggedBackIn)
{
    TFakeScript &script = Devices.Script(AdapterA.ById);
    // The 100th block command gets an answer that is no valid reply, which fails the first run.
    script.FailPrefix = "N";
    script.FailOccurrence = 100;
    script.FailAnswer = "??";
    // Counts over both runs, so it equals 100 only once. The second run goes on from 101 and
    // pushes no further events.
    std::size_t blocks = 0;
    script.OnExchange = [this, &blocks](const std::string &command) {
        if (command[0] == 'N' && ++blocks == 100) {
            // Both events arrive while the first run still holds the port, so the new plug has to
            // wait until that run has finished.
            Monitor.Push(Removed(AdapterA));
            Monitor.Push(Added(AdapterA));
        }
    };
    Monitor.Push(Added(AdapterA));

    // The limit counts runs, not devices: the failed run and its repeat use up both.
    const auto run = Run({"--match", "0403:6001", "--max", "2"});
    // The later success does not hide the earlier failure, since the exit status is the highest of
    // any run.
    EXPECT_EQ(run.Status, 4) << run.Err;
    TFakeRecord &record = Devices.Record(AdapterA.ById);
    EXPECT_EQ(record.Count('j'), 2u);
    // The first run sent 100 blocks, the failed one included, and the second sent all 7680, which
    // makes 7780.
    EXPECT_EQ(record.Count('N'), 100 + FirmwareBlockCount);
    EXPECT_EQ(record.Releases, 2);
    const auto json = JsonLines(run);
    ASSERT_EQ(json.size(), 2u) << run.Out;
    EXPECT_TRUE(Contains(json[0], "\"outcome\":\"device-failed\",\"errorCode\":\"#003\"")) << json[0];
    EXPECT_TRUE(Contains(json[1], "\"outcome\":\"updated\"")) << json[1];
    EXPECT_TRUE(Contains(run.Err, "korvana-flash: 2 devices: updated 1, port-failed 0, device-failed 1,"))
        << run.Err;
}

// A stop while a device is in its blocks, by each of the stop signals:
// nothing more is sent, the port is let go, and the counts come all the same.
TEST_F(Station, EachStopSignalEndsTheRunningUpdateAndPrintsTheCounts)
{
    // Each status is 128 plus the signal's number, so SIGTERM, which is 15, gives 143.
    const struct {
        int Signal;
        int Status;
        std::string Name;
    } cases[] = {{SIGTERM, 143, "SIGTERM"},
                 {SIGINT, 130, "SIGINT"},
                 {SIGHUP, 129, "SIGHUP"},
                 {SIGQUIT, 131, "SIGQUIT"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Fresh fakes for each signal, so that one round's counts and events do not reach the
        // next.
        TFakeDevices devices;
        TFakeDeviceMonitor monitor;
        TFakeScript &script = devices.Script(AdapterB.ById);
        script.HangPrefix = "N";
        script.HangOccurrence = 20;
        // The signal goes to the test process itself. The station must have its handlers in place
        // by then, as the default action of all four signals would end the whole test program.
        script.BeforeHang = [signal = c.Signal] { ::kill(::getpid(), signal); };
        monitor.Push(Added(AdapterB));

        // There is no --max here, so only the signal ends the watch.
        const auto run = RunFlash({Package.string(), "--watch", "--json", "--match", "usb-FTDI_FT232R_B2-*"},
                                  devices, "/", &monitor);
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        TFakeRecord &record = devices.Record(AdapterB.ById);
        EXPECT_TRUE(record.HangEndedByStop);
        EXPECT_EQ(record.Releases, 1);
        // The port must be let go only after the last command, or the update would write to a line
        // it no longer holds.
        EXPECT_FALSE(record.SentAfterRelease);
        EXPECT_TRUE(Contains(run.Out, "\"outcome\":\"stopped\"")) << run.Out;
        EXPECT_TRUE(Contains(run.Err,
                             "korvana-flash: 1 device: updated 0, port-failed 0, device-failed 0, stopped 1"))
            << run.Err;
        EXPECT_TRUE(Contains(run.Err, "stopped by " + c.Name + "; every port was let go")) << run.Err;
    }
}

// Without the device manager no plug would ever be announced: the station
// says so in one line with what to do, and ends with a status of its own
// before it follows anything or opens a port.
TEST_F(Station, WithoutTheDeviceManagerTheStationSaysSoAndEnds)
{
    TCapture out;
    TCapture err;
    TFlashEnvironment environment;
    environment.Out = out.File();
    environment.Err = err.File();
    environment.Factory = Devices.Factory();
    bool monitorOpened = false;
    environment.Monitor = [this, &monitorOpened](std::string &) {
        monitorOpened = true;
        return std::make_unique<TBorrowedMonitor>(Monitor);
    };
    environment.DeviceManagerRuns = [] { return false; };
    Monitor.Push(Added(AdapterA));
    const std::vector<std::string> args{Package.string(), "--watch", "--match", "0403:6001"};
    EXPECT_EQ(RunFlashProgram(args, environment), 6);
    EXPECT_FALSE(monitorOpened);
    EXPECT_EQ(Devices.Record(AdapterA.ById).Count('j'), 0u);
    const std::vector<std::string> lines = err.Lines();
    ASSERT_EQ(lines.size(), 1u) << err.Text();
    EXPECT_TRUE(Contains(lines[0],
                         "korvana-flash: --watch: the device manager (udev) does not run on this "
                         "host (no /run/udev/control), so no plug would ever be seen; start "
                         "systemd-udevd, or flash with --port DEV"))
        << lines[0];
    EXPECT_FALSE(Contains(err.Text(), "watching")) << err.Text();

    // With --json the run leaves its summary, with the status.
    TCapture jsonOut;
    environment.Out = jsonOut.File();
    const std::vector<std::string> json{Package.string(), "--watch", "--json", "--match", "0403:6001"};
    EXPECT_EQ(RunFlashProgram(json, environment), 6);
    const std::vector<std::string> records = jsonOut.Lines();
    ASSERT_EQ(records.size(), 1u) << jsonOut.Text();
    EXPECT_EQ(records[0].rfind("{\"record\":\"summary\",", 0), 0u) << records[0];
    EXPECT_TRUE(Contains(records[0], "\"devices\":0,")) << records[0];
    EXPECT_TRUE(Contains(records[0], "\"exitStatus\":6}")) << records[0];
}

// The rule on its own: which events start a run.
TEST(PlugTracker, EachPlugIsFlashedOnceAndAgainOnlyAfterARemoval)
{
    std::string problem;
    const auto match = TDeviceMatch::Parse("usb-FTDI_*", problem);
    ASSERT_TRUE(match) << problem;
    // Room for three runs, which the steps below use up in order: adapter A, A again after a
    // re-plug, then B.
    TPlugTracker plugs(*match, 3);

    EXPECT_EQ(plugs.Take({Added(AdapterA), Added(Gps)}).Start.size(), 1u);
    EXPECT_TRUE(plugs.Take({Added(AdapterA)}).Start.empty()) << "announced again while it runs";
    // Finished tells whether the node needs another run. A was not pulled during this one, so it
    // does not.
    EXPECT_FALSE(plugs.Finished(AdapterA.Node));
    EXPECT_TRUE(plugs.Take({Added(AdapterA)}).Start.empty()) << "flashed and still plugged in";
    // Only the removal makes the node eligible again. The end of the run alone did not.
    plugs.Take({Removed(AdapterA)});
    EXPECT_EQ(plugs.Take({Added(AdapterA)}).Start.size(), 1u) << "re-plugged after its run";

    // Pulled while running, not put back: nothing to do when the run ends.
    plugs.Take({Removed(AdapterA)});
    EXPECT_FALSE(plugs.Finished(AdapterA.Node));
    EXPECT_EQ(plugs.Running(), 0u);

    // Pulled and put back while running: flashed once the run has ended,
    // unless --max came first.
    EXPECT_EQ(plugs.Take({Added(AdapterB)}).Start.size(), 1u);
    // The third start fills the limit even though B is still running, because runs count when they
    // start.
    EXPECT_TRUE(plugs.Full());
    // The removal and the new plug come in one batch. Nothing may start yet, as B's run still has
    // the port.
    EXPECT_TRUE(plugs.Take({Removed(AdapterB), Added(AdapterB)}).Start.empty());
    EXPECT_FALSE(plugs.Finished(AdapterB.Node)) << "past --max";
    EXPECT_EQ(plugs.Runs(), 3u);

    // A limit of 0 means no limit, so here the waiting plug does get its run.
    TPlugTracker unlimited(*match, 0);
    unlimited.Take({Added(AdapterB)});
    unlimited.Take({Removed(AdapterB), Added(AdapterB)});
    const auto again = unlimited.Finished(AdapterB.Node);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Name, AdapterB.ById);
    // The run that Finished hands out already counts as running, so the caller must start it and
    // report its end too.
    EXPECT_EQ(unlimited.Running(), 1u);
}

TEST(DeviceMatch, AGlobOnTheByIdNameOrTheUsbId)
{
    // With no by-id link there is nothing for a glob to match, but the USB id still does, and the
    // device then goes by its node.
    const TDeviceEvent noLink{
        TDeviceEvent::TAction::Added, "/dev/ttyUSB7", {"/dev/serial/by-path/x"}, "0403:6001"};
    // Name is what the device will be called when the pattern matches, and nullopt when it does
    // not.
    const struct {
        std::string Pattern;
        TDeviceEvent Device;
        std::optional<std::string> Name;
    } cases[] = {
        {"usb-FTDI_*", Added(AdapterA), AdapterA.ById},
        {"*_A1-*", Added(AdapterA), AdapterA.ById},
        {"usb-FTDI_*", Added(Gps), std::nullopt},
        {"/dev/serial/by-id/usb-FTDI_*", Added(AdapterA), AdapterA.ById},
        {"0403:6001", Added(AdapterA), AdapterA.ById},
        {"0403:6001", Added(Gps), std::nullopt},
        {"1546:01A7", Added(Gps), Gps.ById},  // either case
        {"0403:6001", noLink, "/dev/ttyUSB7"},
        {"usb-*", noLink, std::nullopt},  // a glob needs a by-id name
    };
    for (const auto &c : cases) {
        std::string problem;
        const auto match = TDeviceMatch::Parse(c.Pattern, problem);
        ASSERT_TRUE(match) << c.Pattern << ": " << problem;
        EXPECT_EQ(match->Match(c.Device), c.Name) << c.Pattern << " on " << c.Device.Node;
    }
    std::string problem;
    EXPECT_FALSE(TDeviceMatch::Parse("", problem));
    // A path glob outside the by-id directory is refused when parsed, and the message points to
    // that directory.
    EXPECT_FALSE(TDeviceMatch::Parse("/dev/ttyUSB*", problem));
    EXPECT_TRUE(Contains(problem, "/dev/serial/by-id/")) << problem;
}

}  // namespace

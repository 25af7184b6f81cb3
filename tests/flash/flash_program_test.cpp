// The flasher as a whole, in-process: threads, reports, exit statuses and
// signals, with scripted devices behind the line factory.

#include "FlashRunSupport.h"

#include "tests/support/PrivateConfig.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <sodium.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Neither path has to exist, since the fakes stand in for the devices. A port's last path
// component matters all the same, because the log file names begin with it.
const std::string PortA = "/dev/korvana-test-A";
const std::string PortB = "/dev/korvana-test-B";

// Each test gets a fixture of its own, so scripts and records kept in Devices do not leak from one
// test into the next. Tests that loop over cases use a local TFakeDevices for the same reason.
class FlashRun : public ::testing::Test {
protected:
    // Puts the package path before the options: Args({"--port", PortA}) yields the package path,
    // "--port" and PortA.
    std::vector<std::string> Args(std::vector<std::string> extra) const
    {
        std::vector<std::string> args{Package.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    // Must stay declared before Package. Members are initialised in declaration order, and the
    // initialiser of Package already writes into this tree.
    TTempTree Tree;
    std::filesystem::path Package = WriteSamplePackage(Tree);
    // Scripted before a run and read after it. A script says how a port behaves, and the record
    // holds what the flasher did with that port.
    TFakeDevices Devices;
};

// Pins the whole exchange with a healthy device: the opening speed, the later speed changes, the
// first and last requests, every block in order, and the log text on stdout.
TEST_F(FlashRun, OneDeviceGetsTheWindowsSequenceAndThePackageImage)
{
    const auto run = RunFlash(Args({"--port", PortA, "--baud", "19200", "--address", "ab12"}), Devices);
    EXPECT_EQ(run.Status, 0) << run.Err;
    TFakeRecord &record = Devices.Record(PortA);
    // The value of --baud is the speed the port is opened with. It does not appear among the later
    // changes in Speeds.
    EXPECT_EQ(record.OpenSpeed, 19200u);
    // The address was given as "ab12", so the flasher is expected to turn it into upper case.
    EXPECT_EQ(record.Address, "AB12");
    // The changes made after the open, in order: up to 57600 for the update, then down to 9600. A
    // stopped run makes only the first of them.
    EXPECT_EQ(record.Speeds, (std::vector<std::uint32_t>{57600, 9600}));
    EXPECT_TRUE(record.BeganUpdate);
    EXPECT_TRUE(record.EndedUpdate);
    EXPECT_EQ(record.Releases, 1);
    // 7680 of these are block requests, which leaves 231 others. The check is an ASSERT because
    // the lines below index into the list.
    ASSERT_EQ(record.Commands.size(), 7911u);
    EXPECT_EQ(record.Commands[0], "j");
    EXPECT_EQ(record.Commands[1], "I0102A0FF");
    EXPECT_EQ(record.Commands.back(), "H05");
    // Picks out the block requests in the order they were sent, so that their content and order
    // can be checked without the other requests between them.
    std::vector<std::string> blocks;
    std::copy_if(record.Commands.begin(), record.Commands.end(), std::back_inserter(blocks),
                 [](const std::string &c) { return c[0] == 'N'; });
    ASSERT_EQ(blocks.size(), 7680u);
    // Blocks are numbered from 1 while the vector starts at 0, so block 1 is compared with
    // blocks[0] and block 7680 with blocks[7679]. The ASSERT ends the test at the first difference
    // instead of printing thousands.
    for (std::size_t b = 1; b <= blocks.size(); ++b)
        ASSERT_EQ(blocks[b - 1], SampleBlockRequest(b)) << "block " << b;

    // The window's log texts, by port, in UTF-8; an identity item that
    // unscrambles to NUL shows its label alone, as the log cuts it.
    for (const std::string line :
         {"Старт ...", "=============", "Наименование : ", "Обновление ...", "Обновление завершено."})
        EXPECT_TRUE(Contains(run.Out, PortA + ": " + line + "\n")) << line << "\n" << run.Out;
    // The expected text stops before the elapsed time, which differs from run to run.
    EXPECT_TRUE(Contains(run.Out, PortA + ": updated, 7680 blocks in ")) << run.Out;
    EXPECT_EQ(run.Err, "");
}

// The counts follow from 7680 blocks: 10% is 768, 50% is 3840 and 100% is 7680. Only three of the
// ten steps are looked for, along with the phase lines around them.
TEST_F(FlashRun, PlainProgressAtEachPhaseAndEveryTenPercent)
{
    const auto run = RunFlash(Args({"--port", PortA}), Devices);
    ASSERT_EQ(run.Status, 0) << run.Err;
    for (const std::string line :
         {": opening\n", ": identity\n", ": updating\n", ": 10%  768/7680 blocks\n",
          ": 50%  3840/7680 blocks\n", ": 100%  7680/7680 blocks\n", ": closing\n", ": done\n"})
        EXPECT_TRUE(Contains(run.Out, PortA + line)) << line;
    // No progress line after "closing": the last blocks are told before it.
    EXPECT_LT(run.Out.find(PortA + ": 100%"), run.Out.find(PortA + ": closing\n")) << run.Out;
    // ESC followed by "[" begins a terminal control sequence. Output that goes to a file or a pipe
    // must not contain any.
    EXPECT_FALSE(Contains(run.Out, "\x1B[")) << "no cursor movement off a terminal";
}

// Shows that one device's failure neither stops nor alters the other's update, and that the
// records, the messages and the exit status still tell the two apart.
TEST_F(FlashRun, TwoDevicesAtOnceOneFailingBothReported)
{
    // Each device waits at its first request for the other to get there:
    // only devices that run at the same time get past it.
    TRendezvous together(2);
    // Both scripts share the one rendezvous by reference, so it has to live in the test body until
    // the run has returned.
    for (const std::string &port : {PortA, PortB})
        Devices.Script(port).OnExchange = [&together](const std::string &command) {
            // "j" is the first request of the sequence, so both devices meet before any block is
            // sent.
            if (command == "j")
                together.ArriveAndWait();
        };
    // The 200th block request is the one that fails, so 199 blocks are confirmed, and the device
    // has seen 200 requests starting with N.
    Devices.Script(PortA).FailPrefix = "N";
    Devices.Script(PortA).FailOccurrence = 200;
    // Late answers alone do not fail an update: PortB still ends as updated, and its record
    // reports the count of 2.
    Devices.Script(PortB).LateAnswers = 2;

    const auto run = RunFlash(Args({"--json", "--port", PortA, "--port", PortB}), Devices);
    EXPECT_TRUE(together.Met()) << "the devices did not run at the same time";
    // One failed device decides the status of the whole run, although the other one was updated.
    EXPECT_EQ(run.Status, 4);
    // Splits stdout into lines within a lambda that is called on the spot, so that the result can
    // be const.
    const std::vector<std::string> json = [&] {
        std::vector<std::string> lines;
        std::istringstream in(run.Out);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }();
    // Two device records and one summary. The check is an ASSERT because json[0] to json[2] are
    // read below.
    ASSERT_EQ(json.size(), 3u) << "stdout holds the JSON alone, the summary last:\n" << run.Out;
    // rfind with position 0 can match only at the start of the string, so a result of 0 means that
    // the line begins with this text. The same idiom is used throughout these tests.
    EXPECT_EQ(json[2].rfind("{\"record\":\"summary\",", 0), 0u) << json[2];
    EXPECT_TRUE(Contains(
        json[0], "{\"record\":\"device\",\"port\":\"" + PortA
                     + "\",\"outcome\":\"device-failed\",\"errorCode\":\"#003\",\"blocksConfirmed\":199,"))
        << json[0];
    // A device that did not finish has no transfer rate, and the record says null rather than a
    // misleading number.
    EXPECT_TRUE(Contains(json[0], "\"bytesPerSecond\":null,\"lateAnswers\":0,")) << json[0];
    EXPECT_TRUE(
        Contains(json[1], "{\"record\":\"device\",\"port\":\"" + PortB
                              + "\",\"outcome\":\"updated\",\"errorCode\":null,\"blocksConfirmed\":7680,"))
        << json[1];
    EXPECT_TRUE(Contains(json[1], "\"lateAnswers\":2,")) << json[1];

    // With --json the messages for people move to stderr, which keeps stdout readable by a program
    // line by line.
    EXPECT_TRUE(Contains(
        run.Err, PortA + ": update failed with #003 at \"N\", block 200: the device answered \"1\"\n"))
        << run.Err;
    EXPECT_TRUE(Contains(run.Err, PortA + ": Ошибка : #003\n")) << "the log goes to stderr with --json";
    EXPECT_TRUE(Contains(run.Err, PortB + ": updated, 7680 blocks")) << run.Err;
    // The failed request is the last block sent to PortA: it counts among the 200 requests but not
    // among the 199 confirmed blocks.
    EXPECT_EQ(Devices.Record(PortA).Count('N'), 200u);
    EXPECT_EQ(Devices.Record(PortB).Count('N'), 7680u);
    EXPECT_EQ(Devices.Record(PortB).Commands.back(), "H05");
    // A port is let go exactly once, whether its update failed or succeeded.
    EXPECT_EQ(Devices.Record(PortA).Releases, 1);
    EXPECT_EQ(Devices.Record(PortB).Releases, 1);
}

// Fails each required request at its first occurrence and checks the error code, the wording of
// the step and that the sequence ends there.
TEST_F(FlashRun, EachRequestThatMustSucceedEndsTheRunWithItsCode)
{
    // Step is the part of the message that follows the code. The first "k" is sent after block 76,
    // so that row also fixes how many blocks precede it.
    const struct {
        std::string Prefix;
        std::size_t Occurrence;
        std::string Code;
        std::string Step;
    } cases[] = {
        {"j", 1, "#001", "at \"j\", opening the update"},
        {"I", 1, "#002", "at \"I\", the package parameters"},
        {"N", 1, "#003", "at \"N\", block 1"},
        {"k", 1, "#009", "at \"k\", after block 76"},
        {"m", 1, "#004", "at \"m\", closing the update"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Prefix);
        // Fresh devices for each case, so that the failure scripted for one prefix does not carry
        // over to the next.
        TFakeDevices local;
        local.Script(PortA).FailPrefix = c.Prefix;
        local.Script(PortA).FailOccurrence = c.Occurrence;
        const auto run = RunFlash(Args({"--json", "--port", PortA}), local);
        EXPECT_EQ(run.Status, 4);
        EXPECT_TRUE(Contains(run.Out, "\"errorCode\":\"" + c.Code + "\"")) << run.Out;
        // For the "k" row this looks for: update failed with #009 at "k", after block 76.
        EXPECT_TRUE(Contains(run.Err, "update failed with " + c.Code + " " + c.Step)) << run.Err;
        EXPECT_TRUE(Contains(run.Err, "Ошибка : " + c.Code)) << run.Err;
        // Nothing goes out after the request that failed.
        EXPECT_EQ(local.Record(PortA).Commands.back().substr(0, c.Prefix.size()), c.Prefix);
        EXPECT_EQ(local.Record(PortA).Releases, 1);
    }
}

TEST_F(FlashRun, APortThatWillNotOpenNamesTheReason)
{
    // The text for AccessDenied ends in "; " because a hint follows the reason. The run after the
    // loop checks that hint.
    const struct {
        TPortError Error;
        std::string Reason;
    } cases[] = {
        {TPortError::NotFound, ": cannot open: not found"},
        {TPortError::Busy, ": cannot open: busy"},
        {TPortError::AccessDenied, ": cannot open: no permission; "},
    };
    for (const auto &c : cases) {
        TFakeDevices local;
        local.Script(PortA).OpenError = c.Error;
        // PortB has no fault scripted, so whatever goes wrong here comes from PortA's open.
        const auto run = RunFlash(Args({"--json", "--port", PortA, "--port", PortB}), local);
        // A port that does not open gives status 3, even though the other device was updated in
        // the same run.
        EXPECT_EQ(run.Status, 3) << c.Reason;
        EXPECT_TRUE(Contains(run.Err, PortA + c.Reason)) << run.Err;
        EXPECT_TRUE(Contains(run.Out, "\"outcome\":\"port-failed\"")) << run.Out;
        // The other device is not touched by it.
        EXPECT_EQ(local.Record(PortB).Count('N'), 7680u);
        // No request may go to a port whose open failed.
        EXPECT_TRUE(local.Record(PortA).Commands.empty());
    }
    // One more run, with this port alone and without --json, to see that the hint for a denied
    // port names the dialout group, which owns serial ports on many Linux systems.
    TFakeDevices local;
    local.Script(PortA).OpenError = TPortError::AccessDenied;
    const auto run = RunFlash(Args({"--port", PortA}), local);
    EXPECT_TRUE(Contains(run.Err, "dialout")) << run.Err;
}

// An adapter whose latency timer stays above 1 ms after the open gets one
// warning line, and its update runs as any other.
TEST_F(FlashRun, ASlowAdapterTimerIsWarnedOfOnce)
{
    TFakeDevices local;
    // One port on each side of the limit: 16 ms must be warned of, while 1 ms must not.
    local.Script(PortA).LatencyTimerMs = 16;
    local.Script(PortB).LatencyTimerMs = 1;
    const auto run = RunFlash(Args({"--port", PortA, "--port", PortB}), local);
    EXPECT_EQ(run.Status, 0) << run.Err;
    const std::string warning = PortA + ": warning: the adapter's latency timer stays at 16 ms";
    EXPECT_TRUE(Contains(run.Err, warning)) << run.Err;
    // The first and the last occurrence are at the same position only if the text occurs once.
    // Both searches would also agree if it were absent, which is why the line above is needed.
    EXPECT_EQ(run.Err.find(warning), run.Err.rfind(warning)) << run.Err;
    EXPECT_FALSE(Contains(run.Err, PortB + ": warning")) << run.Err;
}

// Stops two devices in the middle of their transfers and checks that both waits end early, that
// nothing more is sent, that both ports are released and that the output counts what was
// confirmed.
TEST_F(FlashRun, ASignalStopsEveryDeviceAndSaysWhatWasDone)
{
    // The status is 128 plus the signal's number, as shells report it: SIGTERM is 15 and gives
    // 143, SIGINT 2 gives 130, SIGHUP 1 gives 129 and SIGQUIT 3 gives 131.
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
        TFakeDevices local;
        // Both wait for an answer that never comes, A to its 100th block and
        // B to its 50th; the signal arrives once both are there.
        TRendezvous bothWaiting(2);
        TFakeScript &a = local.Script(PortA);
        a.HangPrefix = "N";
        a.HangOccurrence = 100;
        // Only A's side raises the signal, and only once B has arrived too, so neither device can
        // be caught before its hang. The signal goes to the whole process, as one from outside
        // would. Its number is copied into the lambda.
        a.BeforeHang = [&bothWaiting, signal = c.Signal] {
            bothWaiting.ArriveAndWait();
            ::kill(::getpid(), signal);
        };
        TFakeScript &b = local.Script(PortB);
        b.HangPrefix = "N";
        b.HangOccurrence = 50;
        // B only reports that it has arrived. A second kill from here would make it unclear which
        // signal the run answered.
        b.BeforeHang = [&bothWaiting] { bothWaiting.ArriveAndWait(); };
        // The steady clock is used because a change of the system time cannot distort the
        // interval.
        const auto begun = std::chrono::steady_clock::now();
        const auto run = RunFlash(Args({"--json", "--port", PortA, "--port", PortB}), local);
        const auto took = std::chrono::steady_clock::now() - begun;
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        // A loose upper bound rather than a measurement: it only has to tell a wait that was woken
        // from one that was left waiting.
        EXPECT_LT(took, std::chrono::seconds(25)) << "the waits did not wake for the stop";

        TFakeRecord &recordA = local.Record(PortA);
        // Tells a wait ended by the stop from one that ended in some other way, which the exit
        // status alone would not show.
        EXPECT_TRUE(recordA.HangEndedByStop);
        // Block 100 was sent but not answered, so it is the last command here, while the record
        // below counts 99 confirmed blocks.
        EXPECT_EQ(recordA.Commands.back(), SampleBlockRequest(100)) << "sent after the stop";
        EXPECT_EQ(recordA.Releases, 1);
        EXPECT_FALSE(recordA.SentAfterRelease);
        // A complete update sets 57600 and then 9600. After a stop the second change must be
        // missing, because nothing more is done to the device.
        EXPECT_EQ(recordA.Speeds, std::vector<std::uint32_t>{57600}) << "the speed is left as it was";
        TFakeRecord &recordB = local.Record(PortB);
        // Without this check a rendezvous that failed would go unnoticed, and the signal might
        // have come before both devices were waiting.
        EXPECT_TRUE(bothWaiting.Met());
        EXPECT_TRUE(recordB.HangEndedByStop);
        EXPECT_EQ(recordB.Commands.back(), SampleBlockRequest(50)) << "sent after the stop";
        EXPECT_EQ(recordB.Releases, 1);

        EXPECT_TRUE(
            Contains(run.Out, "{\"record\":\"device\",\"port\":\"" + PortA
                                  + "\",\"outcome\":\"stopped\",\"errorCode\":null,\"blocksConfirmed\":99,"))
            << run.Out;
        EXPECT_TRUE(
            Contains(run.Out, "{\"record\":\"device\",\"port\":\"" + PortB + "\",\"outcome\":\"stopped\""))
            << run.Out;
        // The signal is named in the JSON as well, so a reader of stdout does not have to work it
        // out from the exit status.
        EXPECT_TRUE(Contains(run.Out, "\"signal\":\"" + c.Name + "\"")) << run.Out;
        EXPECT_TRUE(Contains(run.Err, PortA + ": stopped by " + c.Name + ", 99 blocks confirmed in "))
            << run.Err;
        // This line speaks for the program as a whole, in addition to the one for each port.
        EXPECT_TRUE(Contains(run.Err, "stopped by " + c.Name + "; every port was let go")) << run.Err;
        EXPECT_FALSE(Contains(run.Err, "update failed")) << "a stop is no device failure";
    }
}

// With --quiet the phases, the progress and the device log disappear. One result line for each
// port stays on stdout, and the error stays on stderr.
TEST_F(FlashRun, QuietPrintsOnlyErrorsAndTheSummary)
{
    // The first "k" comes after block 76, hence the 76 confirmed blocks expected below.
    Devices.Script(PortA).FailPrefix = "k";
    Devices.Script(PortA).FailOccurrence = 1;
    const auto run = RunFlash(Args({"--quiet", "--port", PortA, "--port", PortB}), Devices);
    EXPECT_EQ(run.Status, 4);
    // Only the beginnings of the lines, because each goes on with an elapsed time.
    const std::vector<std::string> expected{PortA + ": device failed with #009, 76 blocks confirmed in",
                                            PortB + ": updated, 7680 blocks in"};
    std::vector<std::string> lines;
    std::istringstream in(run.Out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u) << run.Out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind(expected[i], 0), 0u) << lines[i];
    // Compared as a whole: the "Ошибка" line that other runs log must not appear next to the error
    // message.
    EXPECT_EQ(run.Err,
              PortA + ": update failed with #009 at \"k\", after block 76: the device answered \"1\"\n");
}

// Runs one device that succeeds and one that never opens, so that the log of a failed open is
// covered along with that of a full update.
TEST_F(FlashRun, LogFilesOnePerDeviceWithTimedLines)
{
    const auto logs = Tree.Dir("logs");
    Devices.Script(PortB).OpenError = TPortError::Busy;
    const auto run =
        RunFlash(Args({"--quiet", "--log", logs.string(), "--port", PortA, "--port", PortB}), Devices);
    EXPECT_EQ(run.Status, 3);
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::directory_iterator(logs))
        files.push_back(entry.path());
    // A directory iterator returns entries in no fixed order. The names begin with the port's
    // name, so sorting puts PortA's file at index 0 and PortB's at index 1.
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 2u);
    const auto read = [](const std::filesystem::path &path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The name starts with the last component of the port's path and an underscore. What follows
    // is left open here.
    EXPECT_EQ(files[0].filename().string().rfind("korvana-test-A_", 0), 0u) << files[0];
    const std::string a = read(files[0]);
    const std::string b = read(files[1]);
    // "2026-12-21T01:17:44.123Z /dev/...: Старт ..."
    EXPECT_TRUE(Contains(a, "Z " + PortA + ": Старт ...\n")) << a;
    EXPECT_TRUE(Contains(a, "Z " + PortA + ": Обновление завершено.\n")) << a;
    EXPECT_TRUE(Contains(a, "Z " + PortA + ": updated, 7680 blocks in ")) << a;
    // Checks the shape of the time stamp without knowing the time. In the sample above, index 4 is
    // "-", index 10 is "T", index 23 is "Z" and index 24 is the space, which together give "-TZ ".
    EXPECT_EQ(a.substr(4, 1) + a.substr(10, 1) + a.substr(23, 2), "-TZ ") << a.substr(0, 30);
    // A port that did not open still gets its log file, with both the reason and the outcome in
    // it.
    EXPECT_TRUE(Contains(b, "Z " + PortB + ": cannot open: busy")) << b;
    EXPECT_TRUE(Contains(b, "Z " + PortB + ": port not opened\n")) << b;
}

// Results that cannot be written end the run with a status of their own,
// after the devices have run to their end; the reason goes to stderr.
TEST_F(FlashRun, AResultThatCannotBeWrittenExitsFive)
{
    // A reader that went away: SIGPIPE is ignored as the program's main does.
    const auto oldPipeAction = std::signal(SIGPIPE, SIG_IGN);
    // The reading end is closed at once, so a write to the other end fails with EPIPE, "Broken
    // pipe". With the default action for SIGPIPE it would end the test process instead.
    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ::close(pipeEnds[0]);
    // The stream takes over the descriptor, so the fclose at the end of the test closes the pipe
    // too.
    std::FILE *closedPipe = ::fdopen(pipeEnds[1], "w");
    // On Linux each write to /dev/full fails with ENOSPC. Stdio buffers its output, so the error
    // may show only when the stream is flushed.
    std::FILE *full = std::fopen("/dev/full", "w");
    ASSERT_TRUE(closedPipe && full);
    // The full device is tried with and without --json, because the results are written in a
    // different form for each.
    const struct {
        std::FILE *Out;
        std::vector<std::string> Extra;
        std::string Reason;
    } cases[] = {
        {full, {"--json"}, "No space left on device"},
        {full, {}, "No space left on device"},
        {closedPipe, {"--json"}, "Broken pipe"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Reason + (c.Extra.empty() ? "" : " with --json"));
        TFakeDevices local;
        std::vector<std::string> extra = c.Extra;
        extra.insert(extra.end(), {"--port", PortA});
        const auto run = RunFlashInto(c.Out, Args(extra), local);
        EXPECT_EQ(run.Status, 5) << run.Err;
        EXPECT_TRUE(Contains(run.Err, "korvana-flash: the results could not be written to standard output: "
                                          + c.Reason))
            << run.Err;
        // "m" is the request that closes the update. One of them shows that the output error did
        // not cut the device's work short.
        EXPECT_EQ(local.Record(PortA).Count('m'), 1u) << "the update runs to its end";
    }
    // Not even --help is lost silently.
    TFakeDevices none;
    // Help text goes through the same check as results, although no device and no package is
    // involved.
    EXPECT_EQ(RunFlashInto(full, {"--help"}, none).Status, 5);
    std::fclose(full);
    std::fclose(closedPipe);
    // Put back only after closedPipe is closed: fclose may still flush into the broken pipe, and
    // that would raise SIGPIPE.
    std::signal(SIGPIPE, oldPipeAction);
}

// The record and the message tell what the flasher can: no answer, another
// answer (quoted, escaped) or a line that hung up; a port that would not
// open carries its reason.
TEST_F(FlashRun, EachFailureSaysItsCauseInTheMessageAndTheRecord)
{
    // ESC [2J clears a terminal's screen, so the second row shows why an answer must be escaped
    // before it is printed: the message carries the characters \x1B instead of the byte. The first
    // and third rows differ only in HangsUp, which turns a missing answer into a lost line.
    const struct {
        std::string Answer;
        bool HangsUp;
        std::string Cause;
        std::string Words;
    } cases[] = {
        {"??", false, "no-answer", "no answer within 2500 ms"},
        {"\x1B[2J1", false, "other-answer", "the device answered \"\\x1B[2J1\""},
        {"??", true, "hung-up", "the line hung up (the device went away)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Cause);
        TFakeDevices local;
        TFakeScript &a = local.Script(PortA);
        a.FailPrefix = "N";
        a.FailOccurrence = 200;
        a.FailAnswer = c.Answer;
        a.HangsUp = c.HangsUp;
        // Adds a port failure to each run, so that both kinds of failure appear in one summary.
        local.Script(PortB).OpenError = TPortError::NotFound;
        const auto run = RunFlash(Args({"-j", "-p", PortA, "-p", PortB}), local);
        // A port that does not open would give status 3 by itself. With both failures in one run,
        // the device failure decides and the status is 4.
        EXPECT_EQ(run.Status, 4) << run.Err;
        EXPECT_TRUE(
            Contains(run.Err, PortA + ": update failed with #003 at \"N\", block 200: " + c.Words + "\n"))
            << run.Err;
        // The reason quotes the request, so inside JSON those quotation marks are escaped, and the
        // C++ literal escapes them once more.
        EXPECT_TRUE(Contains(
            run.Out, "\"step\":\"updating\",\"reason\":\"update failed with #003 at \\\"N\\\", block 200: "))
            << run.Out;
        EXPECT_TRUE(Contains(run.Out, "\"cause\":\"" + c.Cause + "\"")) << run.Out;
        EXPECT_FALSE(Contains(run.Out, "\x1B")) << "a device's bytes never reach a terminal raw";
        // The port that would not open: its reason, no step, no times of an update.
        EXPECT_TRUE(Contains(run.Out, "{\"record\":\"device\",\"port\":\"" + PortB
                                          + "\",\"outcome\":\"port-failed\",\"errorCode\":null,"))
            << run.Out;
        // An update that never began has no step and no cause, and the record gives null for both
        // instead of leaving the fields out.
        EXPECT_TRUE(Contains(run.Out, "\"step\":null,\"reason\":\"not found\",\"cause\":null")) << run.Out;
        // The four outcomes are counted even where the count is 0, so a reader finds the same
        // fields after each run.
        EXPECT_TRUE(Contains(run.Out,
                             "\"counts\":{\"updated\":0,\"port-failed\":1,\"device-failed\":1,\"stopped\":0},"
                             "\"exitStatus\":4}"))
            << run.Out;
    }
}

// --verify-only --json: one record with the package's identity and contents.
TEST_F(FlashRun, VerifyOnlyAsJson)
{
    TFakeDevices none;
    const auto run = RunFlash({"--verify-only", "--json", Package.string()}, none);
    EXPECT_EQ(run.Status, 0) << run.Err;
    // Checked only up to the start of the hash value. The test below compares the hash itself with
    // the file's bytes.
    EXPECT_EQ(run.Out.rfind("{\"record\":\"package\",\"path\":\"" + Package.string()
                                + "\",\"size\":250152,\"sha256\":\"",
                            0),
              0u)
        << run.Out;
    EXPECT_TRUE(Contains(run.Out, "\"valid\":true,\"params\":\"0102A0FF\",\"notes\":[")) << run.Out;
    // A single newline means a single record: --verify-only adds no summary.
    EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 1) << "one line";
}

// The record names the file whose bytes were checked: while two packages
// take turns at the path, each record's hash belongs to its own parameters.
TEST_F(FlashRun, TheRecordNamesTheBytesThatWereChecked)
{
    // The same sample contents except for the parameters, so the two packages can be told apart by
    // that field. The bytes 9, 9, 9, 9 appear as 09090909.
    auto otherContents = SamplePackageContents();
    otherContents.Params = {9, 9, 9, 9};
    const auto other = Tree / "other.kvn";
    WritePackageFile(other.string(), otherContents);
    // Hashes the file independently of the flasher. The digest has 32 bytes, so the hex text needs
    // 64 characters and one more for the terminating NUL.
    const auto hashOf = [](const std::filesystem::path &path) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        unsigned char digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(digest, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
        char hex[2 * crypto_hash_sha256_BYTES + 1];
        sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
        return std::string(hex);
    };
    // Returns 0 on the first call and 1 if the library was already initialised, so both count as
    // success. It comes before the first use of hashOf.
    ASSERT_GE(sodium_init(), 0);
    // Maps each package's hash to its parameters. A record is consistent only if its own two
    // values form one of these pairs.
    const std::map<std::string, std::string> paramsOf{{hashOf(Package), "0102A0FF"},
                                                      {hashOf(other), "09090909"}};
    // The path is filled before the thread starts, so that the first run finds a package there.
    const auto swapped = Tree / "swapped.kvn";
    std::filesystem::copy_file(Package, swapped);

    // Each turn a hard link to one package is renamed over the path, as a
    // deployment that replaces a file does; bounded, and stopped by the test.
    std::atomic<bool> done{false};
    // Replaces the package while the main thread verifies it. A rename swaps the name in one step,
    // so a reader opens either the old file or the new one and never finds the path empty.
    std::thread swapper([&] {
        const auto link = Tree / "swapped.new";
        for (int turn = 0; turn < 1000000 && !done.load(); ++turn) {
            std::error_code ignored;
            // Odd turns link the other package and even turns the first one, so the content
            // changes with each successful turn. Errors are ignored because one lost turn does not
            // matter.
            std::filesystem::create_hard_link(turn % 2 ? other : Package, link, ignored);
            std::filesystem::rename(link, swapped, ignored);
        }
    });
    TFakeDevices none;
    int mismatched = 0;
    std::set<std::string> seen;
    for (int run = 0; run < 200; ++run) {
        const auto result = RunFlash({"--verify-only", "--json", swapped.string()}, none);
        const std::size_t hashAt = result.Out.find("\"sha256\":\"");
        const std::size_t paramsAt = result.Out.find("\"params\":\"");
        // Reports the failure and breaks instead of using an ASSERT, which would return from the
        // test while the thread is still joinable, and destroying such a thread ends the process.
        if (result.Status != 0 || hashAt == std::string::npos || paramsAt == std::string::npos) {
            ADD_FAILURE() << result.Out << result.Err;
            break;
        }
        // Each search text is 10 characters long, so adding 10 lands on the first character of the
        // value. The hash is 64 hex digits, and the four parameters are 8.
        const std::string hash = result.Out.substr(hashAt + 10, 64);
        const std::string params = result.Out.substr(paramsAt + 10, 8);
        seen.insert(params);
        // An unknown hash counts as a mismatch. Testing count first keeps at() from throwing for
        // it.
        mismatched += paramsOf.count(hash) == 0 || paramsOf.at(hash) != params;
    }
    // The thread uses locals of this test by reference, so it has to be stopped and joined before
    // they go out of scope.
    done = true;
    swapper.join();
    EXPECT_EQ(mismatched, 0) << "of 200 records, the hash of another file than the one checked";
    // Printed rather than asserted, since how often each package is met depends on how the threads
    // are scheduled.
    std::cout << "packages seen: " << seen.size() << " of 2\n";
}

TEST_F(FlashRun, AnInvalidPackageOpensNoPort)
{
    std::vector<char> bytes;
    {
        std::ifstream in(Package, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Flips one bit within the image and leaves the length as it was, so the size gives no hint
    // and the trailer has to reveal the change.
    bytes[PackageImageOffset + 5] ^= 0x01;
    const auto bad = Tree / "bad.kvn";
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the run reads it.
    std::ofstream(bad, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    Devices.Script(PortA);
    const auto run = RunFlash({bad.string(), "--port", PortA}, Devices);
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(Contains(run.Err, "the trailer does not match, nothing sent")) << run.Err;
    // A speed of 0 in the record means that the port was never opened. The package is checked
    // before any device is touched.
    EXPECT_EQ(Devices.Record(PortA).OpenSpeed, 0u) << "the port was opened";

    // A package that cannot be read gives the same status as an invalid one.
    const auto missing = RunFlash({(Tree / "none.kvn").string(), "--port", PortA}, Devices);
    EXPECT_EQ(missing.Status, 1);
    EXPECT_TRUE(Contains(missing.Err, "cannot open")) << missing.Err;
}

}  // namespace

namespace {

// JOURNAL_STREAM set for the time of a test, and put back.
class TJournalStreamVariable {
public:
    explicit TJournalStreamVariable(const std::string &value)
    {
        ::setenv("JOURNAL_STREAM", value.c_str(), 1);
    }
    ~TJournalStreamVariable() { ::unsetenv("JOURNAL_STREAM"); }
    // Not copyable, because the destructor of a copy would remove the variable while the original
    // still relies on it.
    TJournalStreamVariable(const TJournalStreamVariable &) = delete;
    TJournalStreamVariable &operator=(const TJournalStreamVariable &) = delete;
};

// Builds "device:inode" in decimal, the form in which systemd sets JOURNAL_STREAM. A program
// compares it with its own stream to find out whether that stream is the journal.
std::string StreamIdentity(std::FILE *stream)
{
    struct stat status {};
    ::fstat(::fileno(stream), &status);
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

// Under systemd, with stderr on the journal, each line there carries its
// priority: the device's failure as an error, the rest as information;
// stdout's JSON stays as it is. Stderr elsewhere gets no prefixes.
TEST_F(FlashRun, OnTheJournalEachLineCarriesItsPriority)
{
    // The variable is set in both passes, and only the file it names differs. Its mere presence
    // must therefore not be enough to turn the prefixes on.
    for (const bool journal : {true, false}) {
        SCOPED_TRACE(journal ? "stderr is the journal" : "stderr is another file");
        TFakeDevices devices;
        TFakeScript &script = devices.Script(PortA);
        script.FailPrefix = "N";
        script.FailOccurrence = 3;
        script.FailAnswer = "1";
        TCapture out;
        TCapture err;
        TCapture other;
        // Created after the captures, because it needs an open file to take the identity from. In
        // the second pass it names a third file that the run does not write to.
        TJournalStreamVariable variable(StreamIdentity(journal ? err.File() : other.File()));
        // Filled by hand, since the test needs to know the very file that serves as stderr before
        // the run starts.
        TFlashEnvironment environment;
        environment.Out = out.File();
        environment.Err = err.File();
        environment.Factory = devices.Factory();
        EXPECT_EQ(RunFlashProgram(Args({"--json", "--port", PortA}), environment), 4);
        const std::vector<std::string> lines = err.Lines();
        ASSERT_FALSE(lines.empty());
        std::size_t errors = 0;
        for (const std::string &line : lines) {
            if (!journal) {
                EXPECT_NE(line.front(), '<') << line;
                continue;
            }
            // <3> and <6> are the syslog levels for errors and information, in the prefix form
            // that the journal reads from a stream.
            const bool error = line.rfind("<3>", 0) == 0;
            EXPECT_TRUE(error || line.rfind("<6>", 0) == 0) << line;
            // Holds in both directions: the failure line must be an error, and no other line may
            // be one.
            EXPECT_EQ(error, Contains(line, "update failed with #003")) << line;
            errors += error;
        }
        // One failed device gives exactly one error line, and without the journal none is counted.
        EXPECT_EQ(errors, journal ? 1u : 0u) << err.Text();
        for (const std::string &line : out.Lines())
            EXPECT_EQ(line.front(), '{') << line;
    }
}

}  // namespace

namespace {

// --port COM3 behind KORVANA_COM3, a by-id link: the record names the node
// the link led to beside the COM name, and so does the log file's name.
TEST_F(FlashRun, AComNameRecordsTheDeviceItOpened)
{
    TPrivateConfig config;
    Tree.File("dev/ttyUSB0");
    // The target is relative to the link's own folder: two levels up from dev/serial/by-id is dev,
    // so it leads to dev/ttyUSB0 within the tree.
    Tree.Link("dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0", "../../ttyUSB0");
    ::setenv("KORVANA_COM3", "/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0", 1);
    const std::filesystem::path logs = Tree / "logs";
    // Passes the tree's root as a third argument, so that the variable's /dev path is looked up
    // within the tree and not on the machine that runs the test.
    const auto run =
        RunFlash(Args({"--json", "--log", logs.string(), "--port", "COM3"}), Devices, Tree.Root());
    EXPECT_EQ(run.Status, 0) << run.Err;
    // The fakes know the device by the name given on the command line, not by the node the link
    // leads to.
    EXPECT_EQ(Devices.Record("COM3").Count('N'), 7680u);
    EXPECT_TRUE(Contains(run.Out, "{\"record\":\"device\",\"port\":\"COM3\",")) << run.Out;
    // The node is given as /dev/ttyUSB0, without the tree's root in front of it.
    EXPECT_TRUE(Contains(run.Out, ",\"portDevice\":\"/dev/ttyUSB0\"}")) << run.Out;
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(logs))
        names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    // The name joins the COM name and the node's name, so the log shows which device stood behind
    // COM3 at the time.
    EXPECT_EQ(names[0].rfind("COM3-ttyUSB0_", 0), 0u) << names[0];
}

}  // namespace

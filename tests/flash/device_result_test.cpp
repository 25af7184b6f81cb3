// Per-device results, exit statuses and the messages for failures.

#include "TempTree.h"

#include "tools/flash/DeviceResult.h"
#include "tools/flash/FlashExit.h"
#include "tools/flash/FlashMessages.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <korvana/Version.h>

#include <csignal>
#include <vector>

namespace {

// Pins down the wording and numbers that scripts and people read from the flasher, without opening
// a port or running an update. Results and outcomes are built by hand and passed to the functions
// that turn them into an exit status, a JSON line, a summary line or a failure message. The
// expectations are mostly exact strings, so a changed word, key order or rounding shows up here.
// The tests share no state. The same exit statuses, error codes and texts come back in the
// end-to-end suite, so a change to one usually has to be made in both.
TEST(FlashExit, TheTableOfStatuses)
{
    EXPECT_EQ(ExitStatus(TFlashExit::Updated), 0);
    EXPECT_EQ(ExitStatus(TFlashExit::PackageInvalid), 1);
    EXPECT_EQ(ExitStatus(TFlashExit::Usage), 2);
    EXPECT_EQ(ExitStatus(TFlashExit::PortFailed), 3);
    EXPECT_EQ(ExitStatus(TFlashExit::DeviceFailed), 4);
    EXPECT_EQ(ExitStatus(TFlashExit::WriteFailed), 5);
    // Going through StopSignals itself covers a signal added to that list later. The status
    // follows the shell's convention of 128 plus the number, so SIGTERM, 15, gives 143.
    for (const int signalNumber : StopSignals)
        EXPECT_EQ(ExitStatus(ExitForSignal(signalNumber)), 128 + signalNumber) << SignalName(signalNumber);
    EXPECT_EQ(ExitForSignal(SIGHUP), TFlashExit::Hangup);
    EXPECT_EQ(ExitForSignal(SIGQUIT), TFlashExit::Quit);
}

// One run has one exit status however many devices it flashed, and the numerically highest wins.
// That makes the order of the numbers part of the contract: renumbering a status also changes
// which failure is reported for a mixed run.
TEST(FlashExit, SeveralDevicesEndWithTheHighest)
{
    struct THighestCase {
        std::vector<TFlashExit> Devices;
        TFlashExit Highest;
    };
    // No devices at all counts as Updated, the lowest value. The rows put the winner first, in the
    // middle and last, so taking merely the first or the last entry would fail. With two signals
    // the larger number wins: Terminated is 143 and Interrupted 130.
    const THighestCase cases[] = {
        {{}, TFlashExit::Updated},
        {{TFlashExit::Updated, TFlashExit::Updated}, TFlashExit::Updated},
        {{TFlashExit::Updated, TFlashExit::DeviceFailed, TFlashExit::Updated}, TFlashExit::DeviceFailed},
        {{TFlashExit::DeviceFailed, TFlashExit::PortFailed}, TFlashExit::DeviceFailed},
        {{TFlashExit::PortFailed, TFlashExit::Updated}, TFlashExit::PortFailed},
        {{TFlashExit::DeviceFailed, TFlashExit::Interrupted}, TFlashExit::Interrupted},
        {{TFlashExit::Terminated, TFlashExit::Interrupted, TFlashExit::Updated}, TFlashExit::Terminated},
        // A result lost is worse than any device's outcome; a stop outranks it.
        {{TFlashExit::DeviceFailed, TFlashExit::WriteFailed}, TFlashExit::WriteFailed},
        {{TFlashExit::WriteFailed, TFlashExit::Hangup}, TFlashExit::Hangup},
    };
    for (const THighestCase &c : cases)
        EXPECT_EQ(HighestExit(c.Devices), c.Highest) << c.Devices.size();
}

// Only a stopped device needs its signal to find the exit status; the other outcomes map directly
// and carry 0 there. The names checked at the end are also the values of "outcome" in the JSON and
// the keys of the summary's counts, so renaming one breaks readers of both.
TEST(DeviceResult, OutcomesAndTheirStatuses)
{
    struct TOutcomeCase {
        TDeviceOutcome Outcome;
        int Signal;
        TFlashExit Exit;
    };
    const TOutcomeCase table[] = {
        {TDeviceOutcome::Updated, 0, TFlashExit::Updated},
        {TDeviceOutcome::PortFailed, 0, TFlashExit::PortFailed},
        {TDeviceOutcome::DeviceFailed, 0, TFlashExit::DeviceFailed},
        {TDeviceOutcome::Stopped, SIGINT, TFlashExit::Interrupted},
        {TDeviceOutcome::Stopped, SIGHUP, TFlashExit::Hangup},
        {TDeviceOutcome::Stopped, SIGTERM, TFlashExit::Terminated},
    };
    for (const TOutcomeCase &c : table) {
        TDeviceResult result;
        result.Outcome = c.Outcome;
        result.StopSignal = c.Signal;
        EXPECT_EQ(ExitOf(result), c.Exit) << OutcomeName(c.Outcome);
    }
    EXPECT_EQ(OutcomeName(TDeviceOutcome::Stopped), "stopped");
    EXPECT_EQ(OutcomeName(TDeviceOutcome::Updated), "updated");
    EXPECT_EQ(OutcomeName(TDeviceOutcome::PortFailed), "port-failed");
    EXPECT_EQ(OutcomeName(TDeviceOutcome::DeviceFailed), "device-failed");
}

TEST(DeviceResult, RateIsTheFirmwareOverTheSecondsOfAnUpdatedDevice)
{
    // A block is 16 bytes, so 7680 blocks are 122,880 bytes, and over 45 s that is about 2731
    // bytes per second. The presence of a value is asserted first because the next line
    // dereferences it.
    TDeviceResult result{"/dev/ttyUSB0", TDeviceOutcome::Updated, "", 7680, 45.0, 0};
    ASSERT_TRUE(FirmwareBytesPerSecond(result));
    EXPECT_DOUBLE_EQ(*FirmwareBytesPerSecond(result), 122'880.0 / 45.0);
    // A duration of zero gives no rate at all rather than a division by zero.
    result.Seconds = 0;
    EXPECT_FALSE(FirmwareBytesPerSecond(result));
    result = {"COM1", TDeviceOutcome::DeviceFailed, "#003", 199, 10.0, 0};
    EXPECT_FALSE(FirmwareBytesPerSecond(result));  // it did not send them all
}

TEST(DeviceResult, JsonObjectHoldsEveryField)
{
    // The port name holds quotes and a backslash, so the record parses back to the same name only
    // if both are escaped. With 7680 blocks of 16 bytes in 48 s the rate comes out as exactly
    // 2560.
    const TDeviceResult updated{
        "/dev/serial/by-id/usb-\"odd\"\\name", TDeviceOutcome::Updated, "", 7680, 48.0, 2};
    const std::string json = DeviceResultJson(updated);
    // Records are read line by line, so a newline inside one would split it into two broken
    // records.
    EXPECT_EQ(json.find('\n'), std::string::npos) << "one object, one line";
    QJsonParseError error{};
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json;
    EXPECT_EQ(o.value("port").toString().toStdString(), updated.Port);
    EXPECT_EQ(o.value("outcome").toString(), "updated");
    // The result's error code is an empty string, which is written as null and not as "".
    EXPECT_TRUE(o.value("errorCode").isNull());
    EXPECT_EQ(o.value("blocksConfirmed").toInt(), 7680);
    EXPECT_DOUBLE_EQ(o.value("seconds").toDouble(), 48.0);
    EXPECT_DOUBLE_EQ(o.value("bytesPerSecond").toDouble(), 2560.0);
    EXPECT_EQ(o.value("lateAnswers").toInt(), 2);
    EXPECT_TRUE(o.value("signal").isNull());
    EXPECT_EQ(o.value("record").toString(), "device");
    // A missing key reads as undefined in Qt, and isNull() is false for that. The loop therefore
    // proves that these keys are present with a null value, not just that they have nothing to
    // say.
    for (const char *empty : {"byId", "step", "reason", "cause", "answer", "identity", "portDevice"})
        EXPECT_TRUE(o.value(empty).isNull()) << empty;
    // The exact count makes the test fail when a key is added or dropped, including one that no
    // line here reads by name.
    EXPECT_EQ(o.size(), 21);
    // The kind of record first, then the port, for people reading it.
    EXPECT_EQ(json.rfind("{\"record\":\"device\",\"port\":", 0), 0u) << json;

    // A failed device keeps its code and its 199 confirmed blocks but has a null rate, since the
    // rate is given only for a full update.
    const TDeviceResult failed{"COM2", TDeviceOutcome::DeviceFailed, "#003", 199, 3.25, 0};
    const QJsonObject f =
        QJsonDocument::fromJson(QByteArray::fromStdString(DeviceResultJson(failed))).object();
    EXPECT_EQ(f.value("outcome").toString(), "device-failed");
    EXPECT_EQ(f.value("errorCode").toString(), "#003");
    EXPECT_EQ(f.value("blocksConfirmed").toInt(), 199);
    EXPECT_TRUE(f.value("bytesPerSecond").isNull());
}

// Each record names what was flashed, with what and where, on its own: a
// line of a station's file says it without the summary that comes at the
// end. The new fields follow the earlier ones, whose order stays.
TEST(DeviceResult, EachRecordNamesThePackageTheToolTheHostAndTheDeviceOpened)
{
    // The port as given and the device behind it differ here, so mixing up "port" and "portDevice"
    // would be noticed.
    TDeviceResult result{"COM3", TDeviceOutcome::Updated, "", 7680, 45.0, 0};
    result.PortDevice = "/dev/ttyUSB0";
    // The context holds what is the same for the devices of a run: the package, the key id and the
    // host. The result holds what belongs to one device, and the record joins the two.
    TRecordContext context;
    context.Package = {"fw.kvn", 250152, std::string(64, 'a')};
    context.SignerKeyId = "0123456789abcdef";
    context.Host = "line-3";
    const std::string json = DeviceResultJson(result, context);
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    EXPECT_EQ(o.value("port").toString(), "COM3");
    EXPECT_EQ(o.value("portDevice").toString(), "/dev/ttyUSB0");
    const QJsonObject package = o.value("package").toObject();
    EXPECT_EQ(package.value("path").toString(), "fw.kvn");
    EXPECT_EQ(package.value("size").toInt(), 250152);
    EXPECT_EQ(package.value("sha256").toString().toStdString(), std::string(64, 'a'));
    EXPECT_EQ(o.value("version").toString().toStdString(), KorvanaVersion);
    EXPECT_EQ(o.value("host").toString(), "line-3");
    EXPECT_EQ(o.value("signerKeyId").toString(), "0123456789abcdef");
    // The names are searched with both quotes, so "port" cannot match the start of "portDevice".
    // Each name's first position has to lie before that of the next.
    const std::vector<std::string> order{"\"record\"",  "\"port\"",    "\"identity\"", "\"signerKeyId\"",
                                         "\"package\"", "\"version\"", "\"host\"",     "\"portDevice\""};
    for (std::size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(json.find(order[i - 1]), json.find(order[i])) << order[i - 1] << " before " << order[i];
}

TEST(DeviceResult, SummaryLines)
{
    struct TSummaryCase {
        TDeviceResult Result;
        std::string Line;
    };
    // The optional parts come and go with the result: "with #003" only when there is a code, "late
    // answers" only when the count is not zero. The rate is rounded to a whole number, 2730.67 to
    // 2731, and 3.25 s, an exact tie, is expected as 3.2. The last row has an escape byte in the
    // port name, which must be printed as the visible text \x1B.
    const TSummaryCase cases[] = {
        {{"/dev/ttyUSB0", TDeviceOutcome::Updated, "", 7680, 45.0, 0},
         "/dev/ttyUSB0: updated, 7680 blocks in 45.0 s (2731 B/s)"},
        {{"COM2", TDeviceOutcome::DeviceFailed, "#003", 199, 3.25, 0},
         "COM2: device failed with #003, 199 blocks confirmed in 3.2 s"},
        {{"COM2", TDeviceOutcome::DeviceFailed, "", 12, 1.0, 1},
         "COM2: device failed, 12 blocks confirmed in 1.0 s, late answers: 1"},
        {{"COM3", TDeviceOutcome::PortFailed, "", 0, 0.0, 0}, "COM3: port not opened"},
        {{"COM4", TDeviceOutcome::Stopped, "", 1200, 8.04, 0, SIGTERM},
         "COM4: stopped by SIGTERM, 1200 blocks confirmed in 8.0 s"},
        {{"COM4", TDeviceOutcome::Stopped, "", 0, 0.5, 0, SIGQUIT},
         "COM4: stopped by SIGQUIT, 0 blocks confirmed in 0.5 s"},
        {{"/dev/x\x1B", TDeviceOutcome::PortFailed, "", 0, 0.0, 0}, "/dev/x\\x1B: port not opened"},
    };
    for (const TSummaryCase &c : cases)
        EXPECT_EQ(SummaryLine(c.Result), c.Line);
}

// The codes are not the requests' positions: a checkpoint is #009 although the others run from
// #001 to #004. None yields an empty string, which the summary and the messages take as having no
// code to name.
TEST(DeviceResult, ErrorCodesAreTheLogsOwn)
{
    EXPECT_EQ(ErrorCodeOf(TUpdateRequest::Open), "#001");
    EXPECT_EQ(ErrorCodeOf(TUpdateRequest::Parameters), "#002");
    EXPECT_EQ(ErrorCodeOf(TUpdateRequest::Block), "#003");
    EXPECT_EQ(ErrorCodeOf(TUpdateRequest::Close), "#004");
    EXPECT_EQ(ErrorCodeOf(TUpdateRequest::Checkpoint), "#009");
    EXPECT_EQ(ErrorCodeOf(TUpdateRequest::None), "");
}

// The message is made in two steps: UpdateFailureReason describes the request that failed, and
// UpdateFailureText puts the port before it. The empty cause passed for the table's rows leaves
// out the ending after the colon.
TEST(FlashMessages, AFailedUpdateCarriesItsCodeAndStep)
{
    const TFlashPort port{"COM1", "/dev/ttyS0"};
    // The outcome is made in the loop, not in the table: gcc 12 at -O3 takes
    // an aggregate holding a string in an array for an uninitialised one.
    struct TFailureCase {
        TUpdateResult Result;
        TUpdateRequest Request;
        std::uint32_t BlocksSent;
        std::string Message;
    };
    const auto outcomeOf = [](const TFailureCase &c) {
        TUpdateOutcome outcome;
        outcome.Result = c.Result;
        outcome.FailedRequest = c.Request;
        outcome.BlocksSent = c.BlocksSent;
        return outcome;
    };
    // BlocksSent includes the block that failed, so 200 reads "block 200" while only 199 were
    // confirmed. A checkpoint belongs to no block of its own, hence "after block 76". The row at
    // index 2 is used again below, so rows must not be put in before it.
    const TFailureCase cases[] = {
        {TUpdateResult::Aborted, TUpdateRequest::Open, 0,
         "COM1 (/dev/ttyS0): update failed with #001 at \"j\", opening the update"},
        {TUpdateResult::Aborted, TUpdateRequest::Parameters, 0,
         "COM1 (/dev/ttyS0): update failed with #002 at \"I\", the package parameters"},
        {TUpdateResult::Aborted, TUpdateRequest::Block, 200,
         "COM1 (/dev/ttyS0): update failed with #003 at \"N\", block 200"},
        {TUpdateResult::Aborted, TUpdateRequest::Checkpoint, 76,
         "COM1 (/dev/ttyS0): update failed with #009 at \"k\", after block 76"},
        {TUpdateResult::Aborted, TUpdateRequest::Close, 7680,
         "COM1 (/dev/ttyS0): update failed with #004 at \"m\", closing the update"},
        {TUpdateResult::Failed, TUpdateRequest::None, 12,
         "COM1 (/dev/ttyS0): update failed without an error code, after block 12"},
    };
    for (const TFailureCase &c : cases)
        EXPECT_EQ(UpdateFailureText(port, UpdateFailureReason(outcomeOf(c), "")), c.Message);
    // A path given as it is opened is named once.
    EXPECT_EQ(UpdateFailureText(
                  {"/dev/ttyUSB0", "/dev/ttyUSB0"},
                  UpdateFailureReason(outcomeOf(cases[2]), FailureCauseText(TFailureCause::NoAnswer, ""))),
              "/dev/ttyUSB0: update failed with #003 at \"N\", block 200: no answer within 2500 ms");
    // What the device said is quoted, never obeyed: its control bytes are escaped.
    EXPECT_EQ(FailureCauseText(TFailureCause::OtherAnswer, "1\x1B[2J"), "the device answered \"1\\x1B[2J\"");
    EXPECT_EQ(FailureCauseText(TFailureCause::HungUp, ""), "the line hung up (the device went away)");
}

TEST(FlashMessages, APortThatWouldNotOpenNamesTheDeviceAndTheReason)
{
    // The temporary tree supplies a device path that differs from the by-id name, so both have to
    // appear in the message, the opened one in brackets.
    TTempTree tree;
    const std::string device = tree.File("ttyUSB0").string();
    const TFlashPort port{"/dev/serial/by-id/usb-X", device};
    const std::string name = "/dev/serial/by-id/usb-X (" + device + "): cannot open: ";
    EXPECT_EQ(PortOpenFailureText(port, TPortError::NotFound, ENOENT), name + "not found");
    EXPECT_EQ(PortOpenFailureText(port, TPortError::Busy, EBUSY),
              name + "busy (another program has it open)");
    EXPECT_EQ(PortOpenFailureText(port, TPortError::NotATerminal, ENOTTY), name + "not a serial line");
    // Only the start of this text and the command in it are compared; the group it names is left
    // open.
    const std::string denied = PortOpenFailureText(port, TPortError::AccessDenied, EACCES);
    EXPECT_EQ(denied.rfind(name + "no permission; add this user to the group ", 0), 0u) << denied;
    EXPECT_NE(denied.find("usermod -aG"), std::string::npos) << denied;
    // An error without wording of its own falls back to the system's text, which is fetched here
    // the same way and so need not be spelled out.
    EXPECT_EQ(PortOpenFailureText(port, TPortError::Other, EIO), name + std::system_category().message(EIO));
}

}  // namespace

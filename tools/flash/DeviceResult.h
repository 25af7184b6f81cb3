#pragma once
// What one device's run came to: the flasher's summary line, its exit status
// and its --json object.

#include "dialogue/FirmwareUpdate.h"
#include "tools/flash/FlashExit.h"
#include "tools/flash/RecordContext.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class TDeviceOutcome {
    Updated,       // "Обновление завершено."
    PortFailed,    // the port could not be opened
    DeviceFailed,  // a request that must succeed was refused or not answered
    Stopped,       // a signal stopped the run: SIGHUP, SIGINT, SIGQUIT or SIGTERM
};

// Why a request that must succeed failed, as far as the flasher can tell.
enum class TFailureCause {
    None,
    NoAnswer,     // no answer within the 2500 ms
    OtherAnswer,  // the device answered something other than "0"
    HungUp,       // the line hung up: the device went away, the cable was pulled
};

using TClock = std::chrono::system_clock;

struct TDeviceResult {
    std::string Port;  // as given on the command line
    TDeviceOutcome Outcome = TDeviceOutcome::DeviceFailed;
    std::string ErrorCode;  // "#003" when the update ended with an error line
    std::uint32_t BlocksConfirmed = 0;
    double Seconds = 0;  // from opening the port to the end
    std::uint32_t LateAnswers = 0;
    int StopSignal = 0;  // the signal, when Stopped

    std::string ById{};                 // the port's /dev/serial/by-id name; empty when it has none
    std::optional<TUpdateStep> Step{};  // where the run ended; none when the port did not open
    TFailureCause Cause = TFailureCause::None;
    std::string Answer{};          // OtherAnswer: the answer text (Windows-1251)
    std::string Reason{};          // in words; empty for an updated device
    TClock::time_point Started{};  // the run's start and end
    TClock::time_point Ended{};
    // The identity query's five items (Windows-1251), once it ran.
    std::optional<std::array<std::string, 5>> Identity{};
    // The device node that was opened: what a COM name or a by-id link led to.
    std::string PortDevice{};
};

// "updated", "port-failed", "device-failed", "stopped".
std::string_view OutcomeName(TDeviceOutcome outcome);
TFlashExit ExitOf(const TDeviceResult &result);

// The firmware's 122,880 bytes over the seconds the update took; only for an
// updated device (the others did not send them all).
std::optional<double> FirmwareBytesPerSecond(const TDeviceResult &result);

// One line of JSON (a JSON Lines record) that stands on its own, e.g.
// {"record":"device","port":"COM3","outcome":"updated","errorCode":null,"blocksConfirmed":7680,
//  "seconds":45.012,"bytesPerSecond":2729.9,"lateAnswers":0,"signal":null,
//  "byId":"/dev/serial/by-id/usb-FTDI_…","step":"closing","reason":null,"cause":null,"answer":null,
//  "started":"2026-12-21T01:17:44.123Z","ended":"2026-12-21T01:18:29.135Z",
//  "identity":{"name":"…","manufacturer":"…","date":"…","batch":"…","serialNumber":"…"},
//  "signerKeyId":"0123456789abcdef",
//  "package":{"path":"fw.kvn","size":250152,"sha256":"…"},"version":"1.4.0","host":"line-3",
//  "portDevice":"/dev/ttyUSB0"}
// signerKeyId is the key id of the package's good signature; a record of a
// package whose signature was not checked has no such field. Texts from the
// device (identity, answer) have their control bytes escaped.
std::string DeviceResultJson(const TDeviceResult &result, const TRecordContext &context = {});

// The cause in words: "no answer within 2500 ms", "the device answered \"1\"",
// "the line hung up (the device went away)"; empty for None.
std::string FailureCauseText(TFailureCause cause, std::string_view cp1251Answer);

// The device's line of the summary at the end, e.g.
//   "/dev/ttyUSB0: updated, 7680 blocks in 45.0 s (2731 B/s)"
//   "COM2: device failed with #003, 199 blocks confirmed in 3.3 s"
std::string SummaryLine(const TDeviceResult &result);

// The "#00N" of the error line the update ended with; empty when it has none.
std::string_view ErrorCodeOf(TUpdateRequest request);
// The request that failed and where the update stood, e.g. "\"N\", block 200".
std::string FailedStepText(TUpdateRequest request, std::uint32_t blocksSent);

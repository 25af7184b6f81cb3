#pragma once
// The flasher's messages on stderr for a port that would not open and for a
// device that failed the update. Each names the port as given and, where it
// differs, the device path behind it.

#include "dialogue/FirmwareUpdate.h"
#include "serial/SerialPort.h"
#include "tools/flash/FlashOptions.h"

#include <string>

// "COM1 (/dev/ttyS0): cannot open: not found", "... : busy (...)",
// "... : no permission; add this user to the group dialout (...)".
// systemError is the errno behind error, for the reasons without a text of their own.
std::string PortOpenFailureText(const TFlashPort &port, TPortError error, int systemError);

// The reason alone: "not found", "busy: held by minicom (pid 4242)", ...
std::string PortOpenFailureReason(const TFlashPort &port, TPortError error, int systemError);

// Where and why the update failed, in words: "update failed with #003 at
// \"N\", block 200: no answer within 2500 ms"; causeText may be empty.
std::string UpdateFailureReason(const TUpdateOutcome &outcome, const std::string &causeText);

// "/dev/ttyUSB0: update failed with #003 at \"N\", block 200: the device answered \"1\"",
// from the reason UpdateFailureReason gives.
std::string UpdateFailureText(const TFlashPort &port, const std::string &reason);

// The adapter kept its latency timer above 1 ms after the open, e.g.
// "/dev/ttyUSB0: warning: the adapter's latency timer stays at 16 ms ...":
// every answer then waits for it, and the update takes about twice as long.
std::string LatencyTimerWarningText(const TFlashPort &port, int latencyMs);

#pragma once
// The seam between the flasher and the exchange with a device: for one port,
// a factory opens the line and hands back the device line of the shared
// exchange core bound to it. Everything above it (threads, logs, progress,
// results, signals) is the flasher's; the wait, the timeout, the late-answer
// rule, the answer cut, framing and reception are the core's alone.

#include "dialogue/DeviceLine.h"
#include "serial/SerialPort.h"
#include "tools/flash/FlashOptions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class TFlashStop;

struct TFlashLinkRequest {
    TFlashPort Port;
    std::uint32_t BaudRate = DefaultFlashBaudRate;  // the speed the line opens at
    std::string Address{DefaultFlashAddress};       // the four hex digits before each command
    // The line subscribes to it: a wait for an answer ends at once when the
    // stop is requested, and the line sends nothing more.
    TFlashStop *Stop = nullptr;
    // With --trace: called on the device's thread with every write and read.
    std::function<void(bool sent, std::string_view bytes)> Trace;
};

class TFlashLink {
public:
    // Lets the port go as Release does, if that has not happened yet.
    virtual ~TFlashLink() = default;

    // The exchange and the line speed; the log and progress calls of this
    // line are not used (the flasher keeps its own).
    virtual TDeviceLine &Line() = 0;

    // An update begins and ends: the late-answer count starts from 0 and the
    // rule holds between the two, as around the window's Start.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual std::uint32_t LateAnswers() const = 0;
    // The last exchange's wait ended without an answer: its timeout ran out
    // or the line was lost (Line().PortClosedByHangUp() tells which).
    virtual bool LastExchangeUnanswered() const = 0;

    // Lets the port go for good: nothing more is sent, the line's settings
    // as they were found at open are put back, the exclusive hold and the
    // lock are cleared and the port is closed. A second call does nothing.
    virtual void Release() = 0;
};

// A port that opened, or why it did not: NotFound, AccessDenied and Busy are
// the reasons a user is told about; SystemError is the errno behind Error.
struct TFlashLinkOpening {
    std::unique_ptr<TFlashLink> Link;
    TPortError Error = TPortError::None;
    int SystemError = 0;
    // An open USB adapter's latency timer after the open (an FTDI's sysfs
    // latency_timer); -1 where there is none.
    int LatencyTimerMs = -1;
};

// Called on the device's own thread; must not throw.
using TFlashLinkFactory = std::function<TFlashLinkOpening(const TFlashLinkRequest &)>;

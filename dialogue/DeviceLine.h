#pragma once
// What the device procedures need from their host: one request/answer
// exchange, the status log, the progress display and the line speed. The main
// window implements it with its controls; a headless flasher can implement it
// over the serial component alone.

#include "dialogue/UpdateSteps.h"

#include <array>
#include <cstdint>
#include <string>

class TDeviceLine {
public:
    virtual ~TDeviceLine() = default;

    // One exchange: the command text ("j", "H05", "N" + 32 hex digits, ...)
    // goes to the device; the answer text comes back, "??" when none came.
    virtual std::string Exchange(const std::string &command) = 0;

    // Status log; lines are Windows-1251 bytes.
    virtual void ClearLog() = 0;
    virtual void AppendLog(const std::string &line) = 0;

    // Banner progress: back to grey at 0%, then one strip per step.
    virtual void ProgressClear() = 0;
    virtual void ProgressStep() = 0;

    // Switches the open line to one of the component's speeds (bit/s).
    virtual void SetLineSpeed(std::uint32_t bitsPerSecond) = 0;

    // The line hung up (the device was unplugged or went away) and its port
    // was closed; a host that cannot tell says no.
    virtual bool PortClosedByHangUp() const { return false; }
    // Why the port is not open, as one log line (Windows-1251) naming the
    // port and the reason; empty while it is open, after a hang-up (which
    // has its own line) or when the host cannot tell.
    virtual std::string PortNotOpenLine() const { return {}; }

    // The update's own reports, for a host that shows more than the banner:
    // the step it enters (before that step's first request), and after each
    // block the device confirmed, how many it has confirmed in this run.
    virtual void StepEntered(TUpdateStep /*step*/) {}
    virtual void BlockConfirmed(std::uint32_t /*confirmed*/) {}
    // The identity query's five items as it unscrambled them (name,
    // manufacturer, date, production batch, serial number; Windows-1251
    // bytes, up to 16 each), once all five were asked for.
    virtual void IdentityRead(const std::array<std::string, 5> & /*items*/) {}
};

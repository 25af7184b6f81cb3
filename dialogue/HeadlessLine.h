#pragma once
// The command exchange on a serial line of its own, without Qt and without a
// GUI event loop: for the command-line flasher, one line per device and
// thread. It opens the port through the serial platform layer (exclusive,
// locked, the line's settings saved), keeps its own packet records, and waits
// for each answer by blocking on the port's descriptor with poll() until the
// 2500 ms deadline. The exchange itself is TCommandExchange, the window's.
//
// API (everything on the device's own thread, except Stop):
//
//   THeadlessLine line;
//   if (!line.Open("/dev/ttyUSB0", 9600))        // or "COM1", mapped as the window maps it
//       report(line.LastError());                // {TPortError, errno}: NotFound, AccessDenied, Busy...
//   line.SetAddress(0x9049);                     // the command lines' address (default 9049)
//   std::string answer = line.Exchange("j");     // one exchange: the answer text, "??" when none
//   line.SetLineSpeed(57600);                    // any speed in bit/s, 8N1
//   line.LateAnswers();                          // late answers since BeginRun
//   line.HungUp();                               // the device went away; later requests time out
//   line.Stop();                                 // any thread, e.g. on SIGTERM: ends the wait
//                                                // under way at once; Exchange then throws
//                                                // TLineStopped and sends nothing more
//   line.Release();                              // settings as found, lock and hold released,
//                                                // closed (the destructor does it too)
//
// An update runs as the window's Start runs it:
//
//   struct TFlasherLine : TDeviceLine {          // the flasher's own log and progress
//       THeadlessLine &Line;
//       std::string Exchange(const std::string &c) override { return Line.Exchange(c); }
//       void SetLineSpeed(std::uint32_t bps) override { Line.SetLineSpeed(bps); }
//       ...ClearLog, AppendLog, ProgressClear, ProgressStep...
//   };
//   line.BeginRun();                             // the late-answer rule holds for this update
//   const TUpdateOutcome outcome = RunFirmwareUpdate(flasherLine, image, params);
//   line.EndRun();
//   // A Stop during the run makes it end TUpdateResult::Failed, without an error line.

#include "dialogue/CommandExchange.h"
#include "dialogue/ExchangeHost.h"
#include "dialogue/PacketLine.h"
#include "serial/LineOpen.h"
#include "serial/SerialPort.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Thrown by Exchange once Stop was called.
class TLineStopped : public std::runtime_error {
public:
    TLineStopped() : std::runtime_error("the line was stopped") {}
};

// The bytes that went over the line, for a trace: each write as it went out,
// each read as it came in.
enum class TLineDirection { Sent, Received };
using TLineTrace = std::function<void(TLineDirection direction, std::string_view bytes)>;

// A text of the working storage kept in a string.
class TStoredField final : public TAnswerField {
public:
    void SetText(std::string_view text) override { FText.assign(text); }
    std::string Text() const override { return FText; }

private:
    std::string FText;
};

class THeadlessLine final : private TExchangeHost {
public:
    THeadlessLine();
    ~THeadlessLine() override;
    THeadlessLine(const THeadlessLine &) = delete;
    THeadlessLine &operator=(const THeadlessLine &) = delete;

    // Opens device (a path, or "COMn" as the window maps it) for this program
    // alone and sets it as the window's component does (OpenDeviceLine): raw,
    // 8N1 at bitsPerSecond, RTS raised. False when the port did
    // not open; LastError says why. A line open before is released first.
    bool Open(const std::string &device, std::uint32_t bitsPerSecond);
    bool IsOpen() const { return FHandle > 0; }
    // The device the last open tried: the path a COM name led to, or the path given.
    const std::string &Device() const { return FDevice; }
    // The driver's low-latency mode is on for the open line.
    bool LowLatency() const { return IsOpen() && FLowLatency; }
    // The last failure of the line's platform calls (open, settings, write,
    // wait); a successful open starts afresh.
    TPortFailure LastError() const { return FLastError; }

    // The device address of the command lines (default 0x9049).
    void SetAddress(std::uint16_t address);
    // Requests with the longer frame prefix, for a device behind a commutator.
    void SetCommutator(bool commutator) { FCommutator = commutator; }

    // One exchange; the answer text, "??" when none came in time.
    std::string Exchange(const std::string &command);
    // Switches the open line to bitsPerSecond, 8N1.
    void SetLineSpeed(std::uint32_t bitsPerSecond);

    // An update runs between these: the late-answer rule and its count.
    void BeginRun() { FExchange.BeginRun(); }
    void EndRun() { FExchange.EndRun(); }
    std::uint32_t LateAnswers() const { return FExchange.LateAnswers().LateAnswers(); }
    const TCommandExchange &CommandExchange() const { return FExchange; }

    // The device hung up; the line writes nothing more and every later wait
    // runs to its timeout, as the window's does on a closed port.
    bool HungUp() const { return FHungUp; }

    // From any thread: the wait under way ends at once, and every Exchange
    // from now on throws TLineStopped without sending.
    void Stop();
    bool Stopped() const { return FStopped.load(); }

    // Lets the port go: its settings as found at open, the lock and the
    // exclusive hold released, closed. Open may follow.
    void Release();

    // The working storage after the last exchange (for tests).
    std::string HexRenderingText() const { return FHexRendering.Text(); }
    std::string CharRenderingText() const { return FCharRendering.Text(); }
    std::string AnswerShownText() const { return FAnswerShown.Text(); }
    // Called on the line's own thread with every write and read; none by default.
    void SetTrace(TLineTrace trace) { FTrace = std::move(trace); }
    // Whether the last exchange's wait ended without an answer (a timeout or
    // the line lost), rather than with one.
    bool LastExchangeUnanswered() const { return FExchange.WaitingAnswer(); }

    // Tests shorten the answer timeout; the flasher keeps 2500 ms.
    void SetAnswerTimeoutMs(int ms) { FExchange.SetAnswerTimeoutMs(ms); }

private:
    // TExchangeHost
    TAnswerField &HexRendering() override { return FHexRendering; }
    TAnswerField &CharRendering() override { return FCharRendering; }
    std::string DeviceAddress() override { return FAddress; }
    void SendLine(const std::string &commandLine) override;
    void StartAnswerTimer(int milliseconds) override;
    void StopAnswerTimer() override { FTimerRunning = false; }
    bool AnswerTimerRunning() const override { return FTimerRunning; }
    void WaitForEvents() override;

    void ReadChunk(bool hungUp);
    void LineLost();
    void Record(TPortError error, int systemError);

    TOwnPacketRecords FRecords;
    TStoredField FHexRendering;
    TStoredField FCharRendering;
    TStoredField FAnswerShown;
    TCommandExchange FExchange;
    std::string FAddress = "9049";
    bool FCommutator = false;

    int FHandle = -1;
    int FWake = -1;
    int FWakeErrno = 0;  // why there is no wake-up, if so (out of descriptors)
    TSavedLine FFoundAtOpen;
    std::string FDevice;
    bool FLowLatency = false;
    TLineSettings FConfig;
    TPortFailure FLastError;
    bool FHungUp = false;
    std::atomic<bool> FStopped{false};
    bool FTimerRunning = false;
    std::chrono::steady_clock::time_point FDeadline;
    std::vector<std::uint8_t> FChunk;
    TLineTrace FTrace;
};

#pragma once
// The platform layer of the serial component: opening a COM port by name,
// its line settings, queued count, reads, writes, RTS, and the wait of the
// receive thread. The component sees plain descriptors and these calls only.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

// What a failing platform call means to the component.
enum class TPortError : std::uint8_t {
    None,
    NotFound,      // no such device
    AccessDenied,  // no permission (on Linux: not in the dialout group)
    Busy,          // held by another program
    NotATerminal,  // the name is not a serial line
    Unassigned,    // a COM name with no device: the file of assignments cannot be read
    HungUp,        // the device went away (unplugged, other end closed)
    WouldBlock,    // nothing to read, or the output queue is full
    Interrupted,   // a signal came; try again
    TimedOut,      // a write did not finish in its time
    InvalidArgument,
    Other
};

// The one place where system error numbers become TPortError.
TPortError PortErrorFromErrno(int error);

// A failed platform call: what it means, and the system's error number as
// the call left it (0 when the failure came from no system call).
struct TPortFailure {
    TPortError Error = TPortError::None;
    int Errno = 0;

    friend bool operator==(const TPortFailure &, const TPortFailure &) = default;
};

// Line settings as the configuration dialog shows them.
enum class TParity : std::uint8_t { None, Odd, Even, Mark, Space };
enum class TStopBits : std::uint8_t { One, Two };
enum class TFlowControl : std::uint8_t { None, Hardware, XonXoff };

struct TLineSettings {
    std::uint32_t BaudRate = 0;  // bit/s
    std::uint8_t ByteSize = 8;   // 5 to 8
    TParity Parity = TParity::None;
    TStopBits StopBits = TStopBits::One;
    TFlowControl FlowControl = TFlowControl::None;

    friend bool operator==(const TLineSettings &, const TLineSettings &) = default;
};

// The frame the device expects at the given speed: 8 data bits, no parity,
// one stop bit; flow control stays as it was.
inline void SetDeviceFrame(TLineSettings &settings, std::uint32_t baudRate)
{
    settings.BaudRate = baudRate;
    settings.ByteSize = 8;
    settings.Parity = TParity::None;
    settings.StopBits = TStopBits::One;
}

// Opens "COMn", the device serial/PortAssignment.h resolves it to, for
// reading and writing, for this program alone (a port held
// by another program is Busy). handle is the descriptor, or -1 on failure.
// A port never takes the place of a standard stream, so handle is > 2.
TPortError PortOpen(const std::string &name, int &handle);
// The same for a device path (/dev/ttyUSB0, a link to it, a pty).
TPortError PortOpenDevice(const std::string &path, int &handle);
// Releases the port; handles <= 0 are ignored.
void PortClose(int handle);

// The terminal settings of a line as a program found them, in the platform's
// own form, to be put back when it lets the line go.
struct TSavedLine {
    bool Valid = false;
    alignas(8) std::array<unsigned char, 64> Settings{};
    // This program turned the driver's low-latency mode on (serial/LowLatency.h).
    bool LowLatencyTurnedOn = false;
};
// Reads the line's present settings into saved (Valid false on failure).
TPortError PortSaveLine(int handle, TSavedLine &saved);
// Puts saved settings back on the line.
TPortError PortRestoreLine(int handle, const TSavedLine &saved);
// Lets the line go for good: puts back the saved settings (when Valid) and
// the low-latency mode as it was found, clears the exclusive hold, releases the lock and closes the port. A program
// that ends, by a signal too, leaves the line to others as it found it.
// Handles <= 0 are ignored.
void PortRelease(int handle, const TSavedLine &saved);

// Raw line (no echo, no CR/LF translation, no signals, no XON/XOFF), receiver
// on, modem lines ignored, and reads that return at once with what is queued.
// Hardware flow control stays as the driver had it.
TPortError PortPrepareLine(int handle);
// Reads the present settings.
TPortError PortReadLineSettings(int handle, TLineSettings &settings);
// Applies settings (any speed, also the non-standard ones) and reads them
// back into settings.
TPortError PortApplyLineSettings(int handle, TLineSettings &settings);

// Bytes waiting in the driver's input queue.
TPortError PortQueued(int handle, std::size_t &queued);
// Reads up to size bytes that are already queued; got is what was read.
TPortError PortRead(int handle, void *buffer, std::size_t size, std::size_t &got);
// Hands all size bytes to the driver, waiting while its output queue is full,
// for at most timeout in all; written is what the driver took. After
// PortStopWrites it hands over nothing more and fails as Interrupted.
TPortError PortWrite(int handle, const void *buffer, std::size_t size, std::size_t &written,
                     std::chrono::milliseconds timeout);
// For the rest of the process no line takes another byte: called by the
// handler of a signal that ends the program, so that a request the program
// reaches (or is waiting to hand over) before it acts on the signal does not
// go out. Only an atomic store: safe in a signal handler and from any thread.
void PortStopWrites();

// Raises the RTS line. The main window calls it after each open and does not
// look at the result (it fails on a closed port and on a pseudo-terminal).
bool RaiseRts(int handle);

// A wake-up the GUI thread signals to end the receive thread's wait at once.
int WakeCreate();  // -1 on failure
void WakeSignal(int wake);
void WakeClear(int wake);
void WakeDestroy(int wake);

struct TLineWait {
    bool Woken = false;                   // the wake-up was signalled
    bool Readable = false;                // bytes are queued on the line
    bool HungUp = false;                  // the line is gone; waiting on it again would not block
    bool TimedOut = false;                // the deadline passed first (PortWaitLineUntil)
    TPortError Error = TPortError::None;  // the wait itself failed
};

// Blocks until the wake-up is signalled or, when handle > 0, the line has
// bytes or hangs up. With handle <= 0 only the wake-up ends the wait.
TLineWait PortWaitLine(int handle, int wake);
// The same, but at the deadline at the latest; TimedOut tells it passed.
TLineWait PortWaitLineUntil(int handle, int wake, std::chrono::steady_clock::time_point deadline);

#pragma once
// Which device a COM name opens, the one rule for the window and the
// flasher's --port COMn:
//   1. the path in the environment variable KORVANA_COMn, when it is set;
//   2. else the device this user assigned to the name in the window, kept in
//      $XDG_CONFIG_HOME/korvana/ports.conf (~/.config/... by default), by
//      its /dev/serial/by-id link where it has one;
//   3. else, when that file cannot be read whole (a line that is not an
//      assignment, a file over 64 KiB, a read that fails), no device at all:
//      the name fails with the file's error until the file is mended;
//   4. else /dev/ttyS(n-1).
// An assigned device that is missing stays the answer: its open fails as
// "not found" and never falls back to /dev/ttyS(n-1), which would give the
// firmware to another device. Both are read at every call, so a change
// needs no restart.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

// The most of ports.conf that is read; a larger file is an error, not read.
inline constexpr std::size_t PortAssignmentFileLimit = 64 * 1024;

// Why the file of assignments could not be read whole.
enum class TAssignmentFault : std::uint8_t {
    None,
    BadLine,     // a line that is neither an assignment, a comment nor blank
    TooLarge,    // over PortAssignmentFileLimit
    NotAFile,    // a folder, a FIFO, a device
    ReadFailed,  // the system refused (no permission, an I/O error)
};

struct TAssignmentError {
    TAssignmentFault Fault = TAssignmentFault::None;
    std::filesystem::path File;
    unsigned Line = 0;  // BadLine: its number, from 1
    int Errno = 0;      // ReadFailed

    explicit operator bool() const { return Fault != TAssignmentFault::None; }
};

// In words, naming the file and the line, e.g.
// "/home/op/.config/korvana/ports.conf:3: cannot read this line (expected COMn=device)".
std::string AssignmentErrorText(const TAssignmentError &error);

enum class TComSource : std::uint8_t { Environment, Assignment, Default, Unreadable };

struct TComDevice {
    std::string
        Path;  // e.g. "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"; empty when Unreadable
    TComSource Source = TComSource::Default;
    TAssignmentError Error;  // Unreadable: why the name has no device
};

// Whether name is "COM1" to "COM256".
bool IsComName(const std::string &name);

// The device behind "COMn"; nullopt for a name that is not COM1 to COM256.
std::optional<TComDevice> ResolveComName(const std::string &name);
// Its path alone; empty for a name that is not COM1 to COM256 and for one
// without a device (Unreadable).
std::string PortDevicePath(const std::string &name);

// The file that keeps this user's assignments: "COM2=/dev/serial/by-id/…",
// one a line; blanks around the name and the '=', comment lines ('#'),
// blank lines, CR LF and a leading UTF-8 byte-order mark are read too.
// Empty when neither XDG_CONFIG_HOME nor HOME is set.
std::filesystem::path PortAssignmentFile();

struct TPortAssignments {
    std::map<std::string, std::string> Devices;  // by COM name, from the lines that could be read
    TAssignmentError Error;                      // the first fault; none for a missing file
};
// The assignments kept, read at most PortAssignmentFileLimit bytes.
TPortAssignments LoadPortAssignments();
// Their devices alone.
std::map<std::string, std::string> ReadPortAssignments();

// Assigns device to the COM name (an empty device removes the assignment)
// and writes the file anew in one step, under a lock held from the read to
// the rename, so that two windows assigning at once keep both. The new file
// is written beside the old one under a name of its own (never through a
// link), flushed to disk and renamed over it. False with error in words when
// the name or the path cannot be kept, the file kept now cannot be read (it
// is left alone), or the file cannot be written.
bool WritePortAssignment(const std::string &name, const std::string &device, std::string &error);

#pragma once
// Which device a COM name opens, the one rule for the window and the
// flasher's --port COMn:
//   1. the path in the environment variable KORVANA_COMn, when it is set;
//   2. else the device this user assigned to the name in the window, kept in
//      $XDG_CONFIG_HOME/korvana/ports.conf (~/.config/... by default), by
//      its /dev/serial/by-id link where it has one;
//   3. else /dev/ttyS(n-1).
// An assigned device that is missing stays the answer: its open fails as
// "not found" and never falls back to /dev/ttyS(n-1), which would give the
// firmware to another device. Both are read at every call, so a change
// needs no restart.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

enum class TComSource : std::uint8_t { Environment, Assignment, Default };

struct TComDevice {
    std::string Path;  // e.g. "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"
    TComSource Source = TComSource::Default;
};

// Whether name is "COM1" to "COM256".
bool IsComName(const std::string &name);

// The device behind "COMn"; nullopt for a name that is not COM1 to COM256.
std::optional<TComDevice> ResolveComName(const std::string &name);
// Its path alone; empty for a name that is not COM1 to COM256.
std::string PortDevicePath(const std::string &name);

// The device behind a COM name as the window names it: the path, and where
// it comes from when not the default, e.g.
// "/dev/serial/by-id/usb-FTDI_…-port0 (assigned)", "/tmp/sim (KORVANA_COM1)",
// "/dev/ttyS1". Empty for a name that is not COM1 to COM256.
std::string ComDeviceText(const std::string &name);

// The file that keeps this user's assignments: "COM2=/dev/serial/by-id/…",
// one a line. Empty when neither XDG_CONFIG_HOME nor HOME is set.
std::filesystem::path PortAssignmentFile();
// The assignments kept, by COM name; none when the file is missing.
std::map<std::string, std::string> ReadPortAssignments();
// Assigns device to the COM name (an empty device removes the assignment)
// and writes the file anew in one step. False with error in words when the
// name or the path cannot be kept or the file cannot be written.
bool WritePortAssignment(const std::string &name, const std::string &device, std::string &error);

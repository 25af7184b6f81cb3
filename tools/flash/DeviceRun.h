#pragma once
// One device's update, on its own thread: the port opened through the
// factory, RunFirmwareUpdate against the line it hands back, the window's
// log texts prefixed by the port on the console and in the device's log
// file, progress, and the result. A stop sends nothing more, lets the port
// go and ends the run as stopped.

#include "tools/flash/DeviceLogFile.h"
#include "tools/flash/DeviceResult.h"
#include "tools/flash/FlashConsole.h"
#include "tools/flash/FlashLink.h"
#include "tools/flash/FlashOptions.h"
#include "tools/flash/FlashStop.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What every device gets: the bytes the window's Start sends and the
// package's parameter bytes.
struct TFirmware {
    std::vector<std::uint8_t> Bytes;
    std::array<std::uint8_t, 4> Params{};
    std::string SignerKeyId;  // the key that signed the package; empty when none was checked
};

struct TDeviceRunSetup {
    TFlashPort Port;
    std::string ById;        // the port's /dev/serial/by-id name, for the record; may be empty
    std::string PortDevice;  // the device node Port.Device leads to, for the record
    std::size_t Index = 0;   // the device's line of the progress display
    std::uint32_t BaudRate = DefaultFlashBaudRate;
    std::string Address{DefaultFlashAddress};
    const TFirmware *Firmware = nullptr;
    const TFlashLinkFactory *Factory = nullptr;
    TFlashStop *Stop = nullptr;
    TFlashConsole *Console = nullptr;
    TDeviceLogFile *LogFile = nullptr;  // none without --log
    bool Trace = false;                 // every write and read: into the log file, else onto stderr
};

// What every device of a run shares, from the command line; Port, Index and
// LogFile are the device's own.
TDeviceRunSetup SharedDeviceRunSetup(const TFlashOptions &options, const TFirmware &firmware,
                                     const TFlashLinkFactory &factory, TFlashStop &stop,
                                     TFlashConsole &console);

// Runs the update and tells how it went; never throws.
TDeviceResult RunDevice(const TDeviceRunSetup &setup);

#pragma once
// Serial devices coming and going, as a descriptor to wait on and a call
// that reads what happened. Plain C++: the window waits on the descriptor
// with a socket notifier (serial/DeviceWatch.h), a program without Qt with
// poll(). The real one is udev's; tests hand events to a fake one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TDeviceEvent {
    enum class TAction : std::uint8_t { Added, Removed, Changed };
    TAction Action = TAction::Added;
    std::string Node;                // the device node, e.g. "/dev/ttyUSB0"
    std::vector<std::string> Links;  // its links, e.g. "/dev/serial/by-id/usb-FTDI_…-if00-port0"
    std::string UsbId;               // "0403:6001" for a USB device; empty otherwise
};

class TDeviceMonitor {
public:
    virtual ~TDeviceMonitor() = default;
    // Readable (POLLIN) while events wait to be read.
    virtual int Descriptor() const = 0;
    // The events that wait, oldest first; never blocks, empty when none wait.
    virtual std::vector<TDeviceEvent> ReadEvents() = 0;
};

// Whether the device manager runs (udev's own test: its control socket
// /run/udev/control is there). Without it a monitor opens, but no device is
// ever announced: a container or a minimal host without udevd.
bool DeviceManagerRuns();

// Serial lines (udev's tty subsystem, those with a device node) as udev
// announces them, after its rules ran: an added device's by-id links exist
// by then, a removed one's are gone. Null when udev cannot be reached, with
// the reason in error.
std::unique_ptr<TDeviceMonitor> OpenUdevMonitor(std::string &error);

#pragma once
// The korvana-flash program as a function of its arguments and surroundings,
// so that tests run it in-process with their own streams, port tree and
// line factory. main() passes the real ones.

#include "serial/DeviceMonitor.h"
#include "tools/flash/FlashLink.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>

struct TFlashEnvironment {
    std::FILE *Out = stdout;
    std::FILE *Err = stderr;
    std::filesystem::path PortRoot = "/";  // where --list-ports looks for /sys and /dev
    TFlashLinkFactory Factory;             // opens each --port
    // --watch: the serial devices as they come and go; null, with the
    // reason in error, when they cannot be followed.
    std::function<std::unique_ptr<TDeviceMonitor>(std::string &error)> Monitor;
    // --watch: whether the device manager runs, that announces the devices;
    // taken as running when null.
    std::function<bool()> DeviceManagerRuns;
};

// args are the arguments after the program name; returns the exit status.
// The stop signals (StopSignals) are blocked in the calling thread for the time of the
// run (so in every device thread) and read through a signalfd; the mask
// is put back before it returns.
int RunFlashProgram(std::span<const std::string> args, const TFlashEnvironment &environment);

#pragma once
// The korvana-flash program as a function of its arguments and surroundings,
// so that tests run it in-process with their own streams, port tree and
// line factory. main() passes the real ones.

#include "tools/flash/FlashLink.h"

#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

struct TFlashEnvironment {
    std::FILE *Out = stdout;
    std::FILE *Err = stderr;
    std::filesystem::path PortRoot = "/";  // where --list-ports looks for /sys and /dev
    TFlashLinkFactory Factory;             // opens each --port
};

// args are the arguments after the program name; returns the exit status.
// The stop signals (StopSignals) are blocked in the calling thread for the time of an
// update (so in every device thread) and read through a signalfd; the mask
// is put back before it returns.
int RunFlashProgram(std::span<const std::string> args, const TFlashEnvironment &environment);

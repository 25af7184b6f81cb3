#pragma once
// Command-line options of korvana-sim.

#include "sim/DeviceIdentity.h"
#include "sim/FaultPlan.h"

#include <cstdint>
#include <optional>
#include <string>

struct TSimOptions {
    std::string DevicePath;  // empty: create a pseudo-terminal pair
    std::string LinkPath;
    std::string ReportPath;
    std::uint16_t AnswerAddress = 0x0901;
    std::uint8_t AnswerLetter = 0;  // 0: every answer repeats its request's command
    TDeviceIdentity Identity = TDeviceIdentity::Defaults();
    TFaultSettings Faults;
    int NoiseBytes = 0;
    std::uint32_t FloodBytes = 0;  // line noise after the first answer
    bool BadChecksum = false;
    bool Split = false;
    bool Paced = false;
    int AdapterLatencyMs = 0;  // 0: no USB adapter between the device and the tool
    std::optional<std::uint32_t> Seed;
};

struct TSimOptionsResult {
    std::optional<TSimOptions> Options;  // nothing on an error or after --help or --version
    bool Help = false;
    bool Version = false;
    std::string Error;
};

TSimOptionsResult ParseSimOptions(int argc, char **argv);

std::string SimHelpText();

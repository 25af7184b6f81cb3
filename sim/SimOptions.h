#pragma once
// Command-line options of korvana-sim.

#include "sim/DeviceIdentity.h"
#include "sim/FaultPlan.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// How each answer is cut into writes on the line.
enum class TFragmentMode {
    Whole,   // one write per answer
    Bytes,   // one byte per write
    At,      // the first FragmentAt bytes, then the rest
    Random,  // one to three pieces, cut where a generator seeded with FragmentSeed says
};

struct TSimOptions {
    std::string DevicePath;  // empty: create a pseudo-terminal pair
    std::string LinkPath;
    std::string ReportPath;
    std::uint16_t AnswerAddress = 0x0901;
    std::uint8_t AnswerLetter = 0;  // 0: every answer repeats its request's command
    TDeviceIdentity Identity = TDeviceIdentity::Defaults();
    TFaultSettings Faults;
    int NoiseBytes = 0;
    std::uint32_t FloodBytes = 0;  // line noise after the first answer (or as FloodAtOpen says)
    bool FloodAtOpen = false;      // ... as soon as the line is up instead
    bool BadChecksum = false;
    TFragmentMode Fragment = TFragmentMode::Whole;
    std::size_t FragmentAt = 0;
    std::uint32_t FragmentSeed = 0;
    int Others = 0;  // short packets from another address behind each answer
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

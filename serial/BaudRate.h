#pragma once
// The component's port and speed choices: plain C++, so that the programs
// without Qt (the flasher) take the same table as the window.

#include <array>
#include <cstdint>

enum TComPort : std::uint8_t { cpCOM1, cpCOM2, cpCOM3, cpCOM4 };

enum TBaudRate : std::uint8_t {
    cbr110,
    cbr300,
    cbr600,
    cbr1200,
    cbr2400,
    cbr4800,
    cbr9600,
    cbr14400,
    cbr19200,
    cbr38400,
    cbr56000,
    cbr57600,
    cbr115200,
    cbr128000,
    cbr256000,
    CBR_28800,
    CBR_10400,
    CBR_11520
};

// Indexed by TBaudRate; the last three stand out of numeric order, and the
// 18th is 11520, not 115200.
inline constexpr std::array<std::uint32_t, 18> BaudRateTable = {110,    300,    600,    1200,  2400,  4800,
                                                                9600,   14400,  19200,  38400, 56000, 57600,
                                                                115200, 128000, 256000, 28800, 10400, 11520};

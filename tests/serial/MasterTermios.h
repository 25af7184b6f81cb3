#pragma once
// The slave's line settings as seen from the pseudo-terminal master (its
// termios calls act on the slave), read with the kernel's termios2 so that
// every speed shows exactly.

#include <cstdint>

struct TMasterView {
    bool Ok = false;
    std::uint32_t OutputSpeed = 0;
    std::uint32_t InputSpeed = 0;
    unsigned DataBits = 0;
    bool Parity = false;
    bool TwoStopBits = false;
    bool HardwareFlow = false;       // CRTSCTS
    bool ModemLinesIgnored = false;  // CLOCAL
    bool ReceiverOn = false;         // CREAD
    bool Echo = false;
    bool Canonical = false;
    bool Signals = false;
    bool Extended = false;          // IEXTEN
    bool SoftwareFlow = false;      // IXON or IXOFF
    bool InputTranslation = false;  // ICRNL, INLCR or IGNCR
    bool OutputProcessing = false;  // OPOST
    unsigned MinChars = 0;          // VMIN
    unsigned Timeout = 0;           // VTIME

    friend bool operator==(const TMasterView &, const TMasterView &) = default;
};

TMasterView ReadMasterView(int master);

// Puts the line into a cooked, odd state before the component opens it:
// 7 data bits, even parity, two stop bits, echo, canonical input, XON/XOFF,
// CR/LF translation, 4800 bit/s; hardwareFlow sets or clears CRTSCTS.
bool SpoilLine(int master, bool hardwareFlow);

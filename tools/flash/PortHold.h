#pragma once
// One device's serial line held by the flasher: opened by its path for this
// program alone, raw, in the device's frame (8N1) at the starting speed, and
// let go as it was found. The window's component does the same for COMn;
// the flasher opens any path (/dev/ttyUSB0, a by-id link, a pty).

#include "serial/SerialPort.h"

#include <cstdint>
#include <string>

class TPortHold {
public:
    TPortHold() = default;
    ~TPortHold() { Release(); }
    TPortHold(TPortHold &&other) noexcept;
    TPortHold &operator=(TPortHold &&other) noexcept;
    TPortHold(const TPortHold &) = delete;
    TPortHold &operator=(const TPortHold &) = delete;

    // Opens path at baudRate. On failure the hold stays empty, error says
    // why (NotFound, AccessDenied, Busy, NotATerminal, ...) and systemError
    // is the errno behind it.
    static TPortHold Open(const std::string &path, std::uint32_t baudRate, TPortError &error, int &systemError);

    bool Held() const { return FHandle > 0; }
    int Handle() const { return FHandle; }

    // Switches the held line to another speed, the frame unchanged.
    TPortError SetSpeed(std::uint32_t bitsPerSecond);

    // The line's settings as found at open put back, the exclusive hold and
    // the lock cleared, the port closed. Nothing when not held.
    void Release();

private:
    int FHandle = 0;
    TSavedLine FFoundAtOpen;
};

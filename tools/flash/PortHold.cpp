/*
 * Owns an open serial port together with the line state saved at opening, which goes to
 * PortRelease when the hold is released. Open saves that state before it changes any setting, then
 * applies the device's frame and speed. SetSpeed later changes the speed of the held port through
 * the same frame. Moving hands over both handle and saved state, leaving the source empty.
 */
#include "tools/flash/PortHold.h"

#include <cerrno>
#include <utility>

namespace {

// The frame the device expects: 8 data bits, no parity, one stop bit.
TLineSettings DeviceFrame(TLineSettings settings, std::uint32_t baudRate)
{
    // Only these four fields change; the rest stays as read from the line.
    settings.BaudRate = baudRate;
    settings.ByteSize = 8;
    settings.Parity = TParity::None;
    settings.StopBits = TStopBits::One;
    return settings;
}

} // namespace

TPortHold::TPortHold(TPortHold &&other) noexcept
    : FHandle(std::exchange(other.FHandle, 0)), FFoundAtOpen(std::exchange(other.FFoundAtOpen, TSavedLine{}))
{
}

TPortHold &TPortHold::operator=(TPortHold &&other) noexcept
{
    if (this != &other) {
        // The port held so far must be released before its handle is overwritten.
        Release();
        FHandle = std::exchange(other.FHandle, 0);
        FFoundAtOpen = std::exchange(other.FFoundAtOpen, TSavedLine{});
    }
    return *this;
}

TPortHold TPortHold::Open(const std::string &path, std::uint32_t baudRate, TPortError &error, int &systemError)
{
    TPortHold hold;
    int handle = -1;
    // Cleared so that a failure that sets no errno reports 0, not a leftover from an earlier call.
    errno = 0;
    error = PortOpenDevice(path, handle);
    systemError = errno;
    if (error != TPortError::None)
        return hold;
    // A successful open may still leave errno set, so the caller gets 0.
    systemError = 0;
    hold.FHandle = handle;
    (void)PortSaveLine(handle, hold.FFoundAtOpen);

    // As the window's component does: a line that refuses a setting keeps
    // what it had, and the device's answers tell whether it matters.
    TLineSettings settings;
    (void)PortPrepareLine(handle);
    (void)PortReadLineSettings(handle, settings);
    settings = DeviceFrame(settings, baudRate);
    (void)PortApplyLineSettings(handle, settings);
    return hold;
}

TPortError TPortHold::SetSpeed(std::uint32_t bitsPerSecond)
{
    if (!Held())
        return TPortError::InvalidArgument;
    TLineSettings settings;
    // Unlike in Open, a failed read or apply is returned to the caller, and a failed read leaves
    // the line untouched.
    if (const TPortError error = PortReadLineSettings(FHandle, settings); error != TPortError::None)
        return error;
    settings = DeviceFrame(settings, bitsPerSecond);
    return PortApplyLineSettings(FHandle, settings);
}

void TPortHold::Release()
{
    if (!Held())
        return;
    PortRelease(FHandle, FFoundAtOpen);
    FHandle = 0;
    FFoundAtOpen = TSavedLine{};
}

#include "serial/LineOpen.h"

#include "serial/LowLatency.h"
#include "serial/OpenLines.h"
#include "serial/PortAssignment.h"

#include <cerrno>

TPortError OpenDeviceLine(const std::string &device, std::uint32_t bitsPerSecond, TOpenedLine &line,
                          const TDeviceTree &tree)
{
    line = TOpenedLine{};
    // "COMn" names the device the window would open; anything else is a path.
    if (const auto named = ResolveComName(device)) {
        if (named->Source == TComSource::Unreadable) {
            // Nothing in its place: the name fails until its file is mended.
            line.Failure = {TPortError::Unassigned, 0};
            return TPortError::Unassigned;
        }
        line.Device = named->Path;
    } else {
        line.Device = device;
    }
    int handle = -1;
    const TPortError opened = RecordFailure(line.Failure, [&] { return tree.Open(line.Device, handle); });
    if (opened != TPortError::None)
        return opened;
    line.Handle = handle;
    (void)PortSaveLine(line.Handle, line.FoundAtOpen);
    // An adapter that holds answers for its latency timer would make every
    // exchange wait for it; a driver without the mode is no failure.
    const TLowLatency lowLatency = PortSetLowLatency(line.Handle);
    line.FoundAtOpen.LowLatencyTurnedOn = lowLatency == TLowLatency::TurnedOn;
    line.LowLatency = lowLatency == TLowLatency::TurnedOn || lowLatency == TLowLatency::WasOn;
    NoteOpenLine(line.Handle, line.FoundAtOpen);

    // Setting results are not examined: a line that refuses one keeps what it had.
    (void)RecordFailure(line.Failure, [&] { return PortPrepareLine(line.Handle); });
    (void)RecordFailure(line.Failure, [&] { return PortReadLineSettings(line.Handle, line.Settings); });
    SetDeviceFrame(line.Settings, bitsPerSecond);
    (void)RecordFailure(line.Failure, [&] { return PortApplyLineSettings(line.Handle, line.Settings); });
    // The device listens only with RTS up. A line without modem lines (a
    // pseudo-terminal) refuses it; that is no failure of the open.
    (void)RaiseRts(line.Handle);
    return TPortError::None;
}

void CloseDeviceLine(int handle, const TSavedLine &foundAtOpen)
{
    if (handle <= 0)
        return;
    // Forgotten first: its descriptor number is free again once it is
    // closed, and the next line on it must not be let go with these settings.
    ForgetOpenLine(handle);
    // Another program, or this one's next open, finds the line as it was.
    PortRelease(handle, foundAtOpen);
}

void ApplyDeviceSpeed(int handle, std::uint32_t bitsPerSecond, TLineSettings &settings, TPortFailure &failure)
{
    if (handle > 0)
        (void)RecordFailure(failure, [&] { return PortReadLineSettings(handle, settings); });
    SetDeviceFrame(settings, bitsPerSecond);
    if (handle > 0)
        (void)RecordFailure(failure, [&] { return PortApplyLineSettings(handle, settings); });
}

TPortError WriteDeviceLine(int handle, const void *buffer, std::size_t count, std::size_t &written,
                           TPortFailure &failure)
{
    return RecordFailure(failure,
                         [&] { return PortWrite(handle, buffer, count, written, DeviceWriteTimeout); });
}

/*
 * Switches a serial driver's low-latency flag by reading its serial_struct, changing that one bit
 * and writing it back. Both steps reach the driver through one shared atomic pointer, so a
 * replaced object serves setting and restoring alike.
 */
#include "serial/LowLatency.h"

#include <atomic>
#include <sys/ioctl.h>

namespace {

const TSerialIoctl SystemIoctl;
constexpr int LowLatencyFlag = static_cast<int>(ASYNC_LOW_LATENCY);
std::atomic<const TSerialIoctl *> InUse{&SystemIoctl};

}  // namespace

int TSerialIoctl::GetSerial(int handle, serial_struct &serial) const
{
    return ::ioctl(handle, TIOCGSERIAL, &serial);
}

int TSerialIoctl::SetSerial(int handle, const serial_struct &serial) const
{
    return ::ioctl(handle, TIOCSSERIAL, &serial);
}

const TSerialIoctl &SerialIoctl()
{
    return *InUse.load();
}

void UseSerialIoctl(const TSerialIoctl *ioctl)
{
    // The pointer is kept, not a copy, so the object must outlive its use here.
    InUse.store(ioctl ? ioctl : &SystemIoctl);
}

TLowLatency PortSetLowLatency(int handle)
{
    if (handle <= 0)
        return TLowLatency::Unsupported;
    const TSerialIoctl &driver = SerialIoctl();
    serial_struct serial{};
    if (driver.GetSerial(handle, serial) != 0)
        return TLowLatency::Unsupported;
    if ((serial.flags & LowLatencyFlag) != 0)
        return TLowLatency::WasOn;
    // Only this bit changes; TIOCSSERIAL takes the whole structure, so the rest must go back as
    // read.
    serial.flags |= LowLatencyFlag;
    if (driver.SetSerial(handle, serial) != 0)
        return TLowLatency::Refused;
    return TLowLatency::TurnedOn;
}

void PortRestoreLowLatency(int handle, TLowLatency found)
{
    if (handle <= 0 || found != TLowLatency::TurnedOn)
        return;
    const TSerialIoctl &driver = SerialIoctl();
    serial_struct serial{};
    if (driver.GetSerial(handle, serial) != 0)
        return;
    // Cleared in a fresh reading, so that other fields changed since the open are kept.
    serial.flags &= ~LowLatencyFlag;
    (void)driver.SetSerial(handle, serial);
}

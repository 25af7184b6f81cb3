#pragma once
// A USB adapter's driver as far as its serial flags go, in place of the
// TIOCGSERIAL/TIOCSSERIAL ioctls, for lines that are pseudo-terminals: it
// keeps the flags of whichever line asks, as one adapter would.

#include "serial/LowLatency.h"

#include <cerrno>

class TFakeSerialDriver final : public TSerialIoctl {
public:
    enum class TKind { WithFlags, WithoutFlags, RefusesToSet, Gone };

    explicit TFakeSerialDriver(TKind kind, int flags = 0) : Kind(kind), Flags(flags) { UseSerialIoctl(this); }
    ~TFakeSerialDriver() override { UseSerialIoctl(nullptr); }
    TFakeSerialDriver(const TFakeSerialDriver &) = delete;
    TFakeSerialDriver &operator=(const TFakeSerialDriver &) = delete;

    int GetSerial(int, serial_struct &serial) const override
    {
        if (Kind == TKind::WithoutFlags || Kind == TKind::Gone)
            return Fail(Kind == TKind::Gone ? EIO : ENOTTY);
        serial = serial_struct{};
        serial.flags = Flags;
        return 0;
    }
    int SetSerial(int, const serial_struct &serial) const override
    {
        if (Kind != TKind::WithFlags)
            return Fail(Kind == TKind::RefusesToSet ? EPERM : ENOTTY);
        Flags = serial.flags;
        ++Sets;
        return 0;
    }

    bool LowLatencyOn() const { return (Flags & static_cast<int>(ASYNC_LOW_LATENCY)) != 0; }

    TKind Kind;
    mutable int Flags;
    mutable int Sets = 0;

private:
    static int Fail(int error)
    {
        errno = error;
        return -1;
    }
};

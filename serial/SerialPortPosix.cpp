// The serial platform layer on POSIX descriptors (Linux): naming, exclusive
// open, queued count, reads, writes, RTS and the receive wait. The termios
// settings live in SerialLineLinux.cpp, which needs the kernel's own termios2.

#include "serial/SerialPort.h"

#include "serial/LowLatency.h"
#include "serial/OpenLines.h"
#include "serial/PortAssignment.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

std::atomic<bool> WritesStopped{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

int PollTimeout(std::chrono::steady_clock::time_point deadline)
{
    using namespace std::chrono;
    const auto left = ceil<milliseconds>(deadline - steady_clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000));
}

void CloseQuietly(int fd)
{
    // Linux releases the descriptor even when close reports EINTR.
    (void)::close(fd);
}

}  // namespace

TPortError PortErrorFromErrno(int error)
{
    switch (error) {
    case 0: return TPortError::None;
    case ENOENT:
    case ENODEV:
    case ENXIO: return TPortError::NotFound;
    case EACCES:
    case EPERM:
    case EROFS: return TPortError::AccessDenied;
    case EBUSY: return TPortError::Busy;
    case ENOTTY: return TPortError::NotATerminal;
    case EIO:
    case EPIPE: return TPortError::HungUp;
#if EAGAIN != EWOULDBLOCK
    case EWOULDBLOCK:
#endif
    case EAGAIN: return TPortError::WouldBlock;
    case EINTR: return TPortError::Interrupted;
    case ETIMEDOUT: return TPortError::TimedOut;
    case EINVAL:
    case EBADF:
    case EFAULT: return TPortError::InvalidArgument;
    default: return TPortError::Other;
    }
}

TPortError PortOpen(const std::string &name, int &handle)
{
    handle = -1;
    const auto device = ResolveComName(name);
    if (device && device->Source == TComSource::Unreadable)
        return TPortError::Unassigned;
    if (!device)
        return TPortError::NotFound;
    return PortOpenDevice(device->Path, handle);
}

TPortError PortOpenDevice(const std::string &path, int &handle)
{
    handle = -1;
    if (path.empty())
        return TPortError::NotFound;
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return PortErrorFromErrno(errno);

    // Handle 0 means "no port" to the component, and 0..2 are the standard
    // streams; a port opened while one of them was closed moves up.
    if (fd <= STDERR_FILENO) {
        const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        const int error = errno;
        CloseQuietly(fd);
        if (moved < 0)
            return PortErrorFromErrno(error);
        fd = moved;
    }

    // Exclusive use, as the line is shared with nobody: the advisory lock
    // keeps out programs that lock too, TIOCEXCL every other opener.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        TPortError error = PortErrorFromErrno(errno);
        if (error == TPortError::WouldBlock)  // someone else holds the lock
            error = TPortError::Busy;
        CloseQuietly(fd);
        return error;
    }
    if (::ioctl(fd, TIOCEXCL) != 0) {
        const TPortError error = PortErrorFromErrno(errno);
        CloseQuietly(fd);
        return error;
    }
    handle = fd;
    return TPortError::None;
}

void PortClose(int handle)
{
    if (handle <= 0)
        return;
    // The exclusive flag belongs to the line, not to this descriptor: without
    // this a pseudo-terminal whose master stays open could not be reopened.
    (void)::ioctl(handle, TIOCNXCL);
    CloseQuietly(handle);
}

void PortRelease(int handle, const TSavedLine &saved)
{
    if (handle <= 0)
        return;
    ForgetOpenLine(handle);
    if (saved.Valid)
        (void)PortRestoreLine(handle, saved);
    if (saved.LowLatencyTurnedOn)
        PortRestoreLowLatency(handle, TLowLatency::TurnedOn);
    (void)::flock(handle, LOCK_UN);
    PortClose(handle);  // clears the exclusive hold
}

TPortError PortQueued(int handle, std::size_t &queued)
{
    queued = 0;
    int count = 0;
    if (::ioctl(handle, FIONREAD, &count) != 0)
        return PortErrorFromErrno(errno);
    queued = count > 0 ? static_cast<std::size_t>(count) : 0;
    return TPortError::None;
}

TPortError PortRead(int handle, void *buffer, std::size_t size, std::size_t &got)
{
    got = 0;
    for (;;) {
        const ssize_t n = ::read(handle, buffer, size);
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return TPortError::None;
        }
        if (errno != EINTR)
            return PortErrorFromErrno(errno);
    }
}

void PortStopWrites()
{
    WritesStopped.store(true);
}

TPortError PortWrite(int handle, const void *buffer, std::size_t size, std::size_t &written,
                     std::chrono::milliseconds timeout)
{
    written = 0;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto *bytes = static_cast<const std::uint8_t *>(buffer);
    while (written < size) {
        // Looked at before every write: a signal may come while this waits for room.
        if (WritesStopped.load())
            return TPortError::Interrupted;
        const ssize_t n = ::write(handle, bytes + written, size - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return PortErrorFromErrno(errno);

        // The output queue is full: wait until the driver takes more.
        pollfd room{handle, POLLOUT, 0};
        const int ready = ::poll(&room, 1, PollTimeout(deadline));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return PortErrorFromErrno(errno);
        }
        if (ready == 0)
            return TPortError::TimedOut;
        if ((room.revents & POLLOUT) == 0)
            return TPortError::HungUp;
    }
    return TPortError::None;
}

bool RaiseRts(int handle)
{
    if (handle <= 0)
        return false;
    int lines = TIOCM_RTS;
    return ::ioctl(handle, TIOCMBIS, &lines) == 0;
}

int WakeCreate()
{
    return ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

void WakeSignal(int wake)
{
    if (wake < 0)
        return;
    const std::uint64_t one = 1;
    // Only fails when the counter is saturated, and then it is signalled anyway.
    (void)!::write(wake, &one, sizeof one);
}

void WakeClear(int wake)
{
    if (wake < 0)
        return;
    std::uint64_t count = 0;
    (void)!::read(wake, &count, sizeof count);
}

void WakeDestroy(int wake)
{
    if (wake >= 0)
        CloseQuietly(wake);
}

namespace {

// deadline nullptr: no deadline.
TLineWait WaitLine(int handle, int wake, const std::chrono::steady_clock::time_point *deadline)
{
    TLineWait result;
    if (wake < 0 && handle <= 0 && !deadline) {
        // Nothing could ever end this wait.
        result.Error = TPortError::InvalidArgument;
        return result;
    }
    pollfd watched[2] = {{wake, POLLIN, 0}, {handle > 0 ? handle : -1, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(watched, 2, deadline ? PollTimeout(*deadline) : -1);
        if (ready == 0) {
            // A poll timeout is rounded to whole milliseconds: only the clock says it passed.
            if (std::chrono::steady_clock::now() >= *deadline) {
                result.TimedOut = true;
                return result;
            }
            continue;
        }
        if (ready > 0)
            break;
        if (errno != EINTR) {
            result.Error = PortErrorFromErrno(errno);
            return result;
        }
    }
    result.Woken = (watched[0].revents & POLLIN) != 0;
    result.Readable = (watched[1].revents & POLLIN) != 0;
    result.HungUp = (watched[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    return result;
}

}  // namespace

TLineWait PortWaitLine(int handle, int wake)
{
    return WaitLine(handle, wake, nullptr);
}

TLineWait PortWaitLineUntil(int handle, int wake, std::chrono::steady_clock::time_point deadline)
{
    return WaitLine(handle, wake, &deadline);
}

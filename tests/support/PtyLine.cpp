/*
 * Opens the master end of a pseudo-terminal, publishes the slave's path in an environment variable
 * and moves bytes over the master. The variable is set once the slave is unlocked, and goes again
 * at destruction together with the master. Write and Read share the non-blocking descriptor and
 * wait in poll against one fixed end time, so partial transfers do not stretch the deadline.
 */
#include "tests/support/PtyLine.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Stops at 0, because poll takes a negative timeout as waiting without end.
int MillisecondsLeft(std::chrono::steady_clock::time_point end)
{
    using namespace std::chrono;
    const auto left = duration_cast<milliseconds>(end - steady_clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

TPtyLine::TPtyLine(const char *portVariable)
{
    FMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (FMaster < 0 || grantpt(FMaster) != 0 || unlockpt(FMaster) != 0)
        return;
    // The device end passes bytes unchanged.
    termios settings{};
    if (tcgetattr(FMaster, &settings) == 0) {
        cfmakeraw(&settings);
        tcsetattr(FMaster, TCSANOW, &settings);
    }
    if (const char *name = ptsname(FMaster))
        FSlavePath = name;
    qputenv(portVariable, QByteArray::fromStdString(FSlavePath));
    // Remembered only when setup got this far, so the destructor removes no variable this object
    // did not set.
    FVariable = portVariable;
}

TPtyLine::~TPtyLine()
{
    if (!FVariable.empty())
        qunsetenv(FVariable.c_str());
    CloseMaster();
}

void TPtyLine::CloseMaster()
{
    if (FMaster >= 0)
        close(FMaster);
    // Makes a second call do nothing, as when the destructor follows a test's own hang-up.
    FMaster = -1;
}

bool TPtyLine::Write(const std::vector<std::uint8_t> &bytes, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(FMaster, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        // A full line (EAGAIN) or a signal (EINTR) is no failure: both go on to wait for room.
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        pollfd room{FMaster, POLLOUT, 0};
        if (poll(&room, 1, MillisecondsLeft(end)) <= 0)
            return false;
    }
    return true;
}

std::vector<std::uint8_t> TPtyLine::Read(std::size_t count, std::chrono::milliseconds deadline)
{
    std::vector<std::uint8_t> got;
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (got.size() < count) {
        pollfd ready{FMaster, POLLIN, 0};
        // A hang-up without POLLIN ends the read with what has come so far.
        if (poll(&ready, 1, MillisecondsLeft(end)) <= 0 || (ready.revents & POLLIN) == 0)
            break;
        std::uint8_t chunk[4096];
        // Asks for no more than is still missing; later bytes stay for the next Read or Pending.
        const ssize_t n = read(FMaster, chunk, std::min(sizeof chunk, count - got.size()));
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            break;
        got.insert(got.end(), chunk, chunk + n);
    }
    return got;
}

std::vector<std::uint8_t> TPtyLine::Pending()
{
    std::vector<std::uint8_t> got;
    std::uint8_t chunk[4096];
    ssize_t n;
    while ((n = read(FMaster, chunk, sizeof chunk)) > 0)
        got.insert(got.end(), chunk, chunk + n);
    return got;
}

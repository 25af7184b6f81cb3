/*
 * Opens the simulator's end of the line, either a pseudo-terminal or a device, and looks after the
 * link that names it. Both factories fill a fresh object step by step; on the first failure they
 * set `error` and return null, and the destructor closes what was already open. CreateLink needs
 * the path a factory stored, and Close may run more than once.
 */
#include "sim/SimPort.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Reads errno as it stands, so call it right after the failing call and before any cleanup.
std::string SystemError(const std::string &what)
{
    return what + ": " + std::strerror(errno);
}

// Raw 8N1 at 9600 bit/s, receiver on, modem lines ignored.
bool SetRaw9600(int fd)
{
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        return false;
    // Turns off echo, line editing and newline translation, so packet bytes pass unchanged.
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    cfsetispeed(&settings, B9600);
    cfsetospeed(&settings, B9600);
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

}  // namespace

std::unique_ptr<TSimPort> TSimPort::OpenPseudoTerminal(std::string &error)
{
    std::unique_ptr<TSimPort> port(new TSimPort);
    port->FLineFd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (port->FLineFd < 0) {
        error = SystemError("posix_openpt");
        return nullptr;
    }
    char name[PATH_MAX] = {};
    if (grantpt(port->FLineFd) != 0 || unlockpt(port->FLineFd) != 0
        || ptsname_r(port->FLineFd, name, sizeof name) != 0) {
        error = SystemError("pty setup");
        return nullptr;
    }
    port->FPath = name;
    // The terminal settings belong to the terminal and not to this descriptor, so the tool's later
    // open finds them in place.
    port->FOwnSlaveFd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (port->FOwnSlaveFd < 0) {
        error = SystemError("open " + port->FPath);
        return nullptr;
    }
    if (!SetRaw9600(port->FOwnSlaveFd)) {
        error = SystemError("raw mode on " + port->FPath);
        return nullptr;
    }
    return port;
}

std::unique_ptr<TSimPort> TSimPort::OpenDevice(const std::string &path, std::string &error)
{
    std::unique_ptr<TSimPort> port(new TSimPort);
    port->FPath = path;
    port->FLineFd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (port->FLineFd < 0) {
        error = SystemError("open " + path);
        return nullptr;
    }
    if (!SetRaw9600(port->FLineFd)) {
        error = SystemError("raw mode on " + path);
        return nullptr;
    }
    return port;
}

TSimPort::~TSimPort()
{
    Close();
}

bool TSimPort::CreateLink(const std::string &linkPath, std::string &error)
{
    // Build the new link beside the old one and rename it over, so the name
    // never points nowhere.
    const std::string temporary = linkPath + ".new";
    // A leftover from an interrupted run would make symlink() fail with EEXIST.
    unlink(temporary.c_str());
    if (symlink(FPath.c_str(), temporary.c_str()) != 0 || rename(temporary.c_str(), linkPath.c_str()) != 0) {
        error = SystemError("link " + linkPath);
        unlink(temporary.c_str());
        return false;
    }
    FLinkPath = linkPath;
    return true;
}

void TSimPort::Close()
{
    if (FLineFd >= 0)
        close(FLineFd);
    if (FOwnSlaveFd >= 0)
        close(FOwnSlaveFd);
    // Marks both as closed, so the destructor's second Close() cannot close a number that has
    // since been given to another file.
    FLineFd = -1;
    FOwnSlaveFd = -1;
    if (!FLinkPath.empty()) {
        // Only our own link: a newer simulator may have taken the name over.
        char target[PATH_MAX] = {};
        // readlink() adds no terminator; its return value gives the length to compare.
        const ssize_t n = readlink(FLinkPath.c_str(), target, sizeof target - 1);
        if (n >= 0 && FPath == std::string(target, static_cast<std::size_t>(n)))
            unlink(FLinkPath.c_str());
        FLinkPath.clear();
    }
}

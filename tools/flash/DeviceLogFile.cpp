/*
 * Names, creates and writes the log file of one device run. The name comes from the cleaned port
 * and device texts and a UTC start stamp; Create opens a new file under it, WriteLine appends
 * through the bare descriptor, and Finish syncs and closes. The first errno from a write, sync or
 * close stays in FFailedErrno and makes Finish return false. Create does not make the directory,
 * so MakeLogDirectory has to run first where it may be missing.
 */
#include "tools/flash/DeviceLogFile.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace {

// Two parts of 100 bytes, "-", "_", the 16-byte stamp and ".log" come to 222 bytes, 227 with
// "-1000", which stays below the usual limit of 255 for a file name.
constexpr std::size_t MaxPortPart = 100;
constexpr int MaxSameSecondRuns = 1000;

bool IsSafeFileChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_'
           || c == '-';
}

std::tm UtcTime(std::chrono::system_clock::time_point when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    return utc;
}

}  // namespace

std::string SafeFileNamePart(std::string_view port)
{
    constexpr std::string_view devicePrefix = "/dev/";
    // substr clamps to the text's length, so a port shorter than the prefix compares unequal
    // instead of throwing.
    if (port.substr(0, devicePrefix.size()) == devicePrefix)
        port.remove_prefix(devicePrefix.size());
    std::string part;
    for (const char c : port.substr(0, MaxPortPart))
        part += IsSafeFileChar(c) ? c : '_';
    if (part.empty())
        return "port";
    // A leading dot would hide the file from a plain listing: ".." becomes "_.".
    if (part.front() == '.')
        part.front() = '_';
    return part;
}

std::string DeviceLogFileName(std::string_view port, std::chrono::system_clock::time_point start)
{
    return DeviceLogFileName(port, port, start);
}

std::string DeviceLogFileName(std::string_view port, std::string_view device,
                              std::chrono::system_clock::time_point start)
{
    const std::tm utc = UtcTime(start);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    std::string name = SafeFileNamePart(port);
    // The raw device is tested for emptiness because its cleaned form would be "port". Comparing
    // cleaned texts names the node once when "/dev/ttyUSB0" and "ttyUSB0" meet.
    if (const std::string node = SafeFileNamePart(device); !device.empty() && node != name)
        name += "-" + node;
    return name + "_" + stamp + ".log";
}

std::string UtcTimeText(std::chrono::system_clock::time_point when)
{
    const std::tm utc = UtcTime(when);
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
    char stamp[40];
    // The length, 19 here, leaves out the NUL, so the milliseconds overwrite the terminator.
    const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(stamp + length, sizeof stamp - length, ".%03dZ",
                  static_cast<int>(milliseconds < 0 ? milliseconds + 1000 : milliseconds));
    return stamp;
}

std::string TimedLogLine(std::chrono::system_clock::time_point when, std::string_view line)
{
    return UtcTimeText(when) + " " + std::string(line);
}

std::string MakeLogDirectory(const std::filesystem::path &directory)
{
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error)
        return error.message();
    if (!std::filesystem::is_directory(directory, error))
        return "not a directory";
    // AT_EACCESS tests the effective user, the one open() will use. Making a file in a directory
    // takes both write and search permission.
    if (::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return "cannot write there: " + std::system_category().message(errno);
    return {};
}

TDeviceLogFile::~TDeviceLogFile()
{
    if (FFd >= 0)
        ::close(FFd);
}

bool TDeviceLogFile::Finish()
{
    if (FFd < 0)
        return FFailedErrno == 0;
    // EINVAL means that this kind of file cannot be synced, which loses no record and is not
    // counted as a failure.
    if (::fdatasync(FFd) != 0 && FFailedErrno == 0 && errno != EINVAL)
        FFailedErrno = errno;
    if (::close(FFd) != 0 && FFailedErrno == 0)
        FFailedErrno = errno;
    // Cleared even when close failed, so that neither a second Finish nor the destructor closes a
    // descriptor number that may since belong to another file.
    FFd = -1;
    return FFailedErrno == 0;
}

std::unique_ptr<TDeviceLogFile> TDeviceLogFile::Create(const std::filesystem::path &directory,
                                                       std::string_view port,
                                                       std::chrono::system_clock::time_point start,
                                                       std::string &error)
{
    return Create(directory, port, port, start, error);
}

std::unique_ptr<TDeviceLogFile> TDeviceLogFile::Create(const std::filesystem::path &directory,
                                                       std::string_view port, std::string_view device,
                                                       std::chrono::system_clock::time_point start,
                                                       std::string &error)
{
    const std::string name = DeviceLogFileName(port, device, start);
    const std::string stem = name.substr(0, name.size() - 4);  // without ".log"
    for (int run = 1; run <= MaxSameSecondRuns; ++run) {
        const std::filesystem::path path =
            directory / (run == 1 ? name : stem + "-" + std::to_string(run) + ".log");
        // O_EXCL: a new file or nothing; it also refuses a link planted under the name.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
            return std::unique_ptr<TDeviceLogFile>(new TDeviceLogFile(fd, path));
        // Only a taken name is worth another try; a missing directory or a refused permission
        // would fail the same way for every number.
        if (errno != EEXIST) {
            error = path.string() + ": " + std::system_category().message(errno);
            return nullptr;
        }
    }
    error = (directory / name).string() + ": too many runs in one second";
    return nullptr;
}

bool TDeviceLogFile::WriteLine(std::string_view line)
{
    if (FFd < 0)
        return false;
    std::string text(line);
    text += '\n';
    std::size_t written = 0;
    // write() may take part of the text, so the loop goes on from the first unwritten byte. After
    // a failure, part of the line may already be in the file.
    while (written < text.size()) {
        const ssize_t n = ::write(FFd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (FFailedErrno == 0)
                FFailedErrno = errno;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

#include "serial/PortAssignment.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr unsigned MaxPortNumber = 256;

// The number behind a name, with one spelling per port: "COM7" gives 7, while "com7", "COM07",
// "COM0" and "COM257" give nullopt. That lets the name itself serve as the key in the file.
std::optional<unsigned> ComNumber(std::string_view text)
{
    constexpr std::string_view prefix = "COM";
    if (text.size() <= prefix.size() || text.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    const std::string_view digits = text.substr(prefix.size());
    if (digits.front() == '0')
        return std::nullopt;
    unsigned number = 0;
    const auto [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // from_chars stops at the first character that is no digit and still succeeds, so the end is
    // compared too: "COM1x" is refused.
    if (status != std::errc() || end != digits.data() + digits.size() || number < 1 || number > MaxPortNumber)
        return std::nullopt;
    return number;
}

std::string Environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

constexpr std::string_view Blanks = " \t";
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

std::string_view Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

// A path that reads back as it was written: one line, no blank at either end.
bool Keepable(const std::string &device)
{
    return device.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos
           && Trimmed(device) == device;
}

// "COMn=device", with blanks around the name and the '='. False for
// anything else; comments and blank lines are the caller's.
bool ParseAssignment(std::string_view line, std::string &name, std::string &device)
{
    const auto equals = line.find('=');
    if (equals == std::string_view::npos)
        return false;
    name = std::string(Trimmed(line.substr(0, equals)));
    device = std::string(Trimmed(line.substr(equals + 1)));
    return IsComName(name) && !device.empty() && Keepable(device);
}

// The whole file when it is at most the limit; a missing one is empty and no fault.
TAssignmentError ReadBounded(const fs::path &file, std::string &text)
{
    text.clear();
    // Never blocks on a FIFO put in its place, and never takes a terminal.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int failure = errno;
        if (failure == ENOENT)
            return {};
        return {TAssignmentFault::ReadFailed, file, 0, failure};
    }
    TAssignmentError error;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int failure = errno;
        error = {TAssignmentFault::ReadFailed, file, 0, failure};
    } else if (!S_ISREG(info.st_mode))
        error = {TAssignmentFault::NotAFile, file};
    std::array<char, 8192> buffer{};
    while (!error) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int failure = errno;
            error = {TAssignmentFault::ReadFailed, file, 0, failure};
            break;
        }
        if (got == 0)
            break;
        text.append(buffer.data(), static_cast<std::size_t>(got));
        if (text.size() > PortAssignmentFileLimit)
            error = {TAssignmentFault::TooLarge, file};
    }
    ::close(fd);
    if (error)
        text.clear();
    return error;
}

TPortAssignments ParseAssignments(const fs::path &file, std::string_view text)
{
    TPortAssignments kept;
    if (text.substr(0, ByteOrderMark.size()) == ByteOrderMark)
        text.remove_prefix(ByteOrderMark.size());
    unsigned number = 0;
    while (!text.empty()) {
        ++number;
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::string_view content = Trimmed(line);
        if (content.empty() || content.front() == '#')
            continue;
        std::string name;
        std::string device;
        if (ParseAssignment(line, name, device)) {
            kept.Devices[name] = device;
        } else if (!kept.Error) {
            kept.Error = {TAssignmentFault::BadLine, file, number};
        }
    }
    return kept;
}

TPortAssignments LoadAssignmentsFrom(const fs::path &file)
{
    if (file.empty())
        return {};
    std::string text;
    if (TAssignmentError error = ReadBounded(file, text)) {
        TPortAssignments none;
        none.Error = std::move(error);
        return none;
    }
    return ParseAssignments(file, text);
}

std::string SystemText(int error)
{
    return std::generic_category().message(error);
}

// Writes all of text, through interruptions and short writes.
bool WriteAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t put = ::write(fd, text.data(), text.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

std::string FileText(const std::map<std::string, std::string> &assignments)
{
    std::string text = "# The device behind each COM name, as chosen in the CONFIG dialog of korvana.\n";
    for (const auto &[comName, path] : assignments)
        text += comName + '=' + path + '\n';
    return text;
}

// A name no other writer uses: the temporary file is created only if it
// does not exist, so a link or file planted under a guessed name is never
// written through.
std::string TemporaryName(const std::string &fileName)
{
    std::array<unsigned char, 8> random{};
    if (::getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size()))
        random = {};
    std::string name = "." + fileName + ".";
    constexpr std::string_view digits = "0123456789abcdef";
    for (const unsigned char byte : random) {
        name += digits[byte >> 4];
        name += digits[byte & 0x0F];
    }
    return name + ".new";
}

// Replaces fileName in folder by text: a temporary file of its own, written,
// flushed to disk, renamed over the old file, and the folder flushed.
bool ReplaceFile(int folder, const fs::path &file, const std::string &text, std::string &error)
{
    const std::string fileName = file.filename().string();
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = TemporaryName(fileName);
        fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = file.parent_path().string() + ": cannot write: " + SystemText(errno);
        return false;
    }
    bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    int failure = written ? 0 : errno;
    if (::close(fd) != 0 && written) {
        written = false;
        failure = errno;
    }
    if (!written) {
        error = file.parent_path().string() + ": cannot write: " + SystemText(failure);
        ::unlinkat(folder, temporary.c_str(), 0);
        return false;
    }
    if (::renameat(folder, temporary.c_str(), folder, fileName.c_str()) != 0) {
        error = file.string() + ": cannot write: " + SystemText(errno);
        ::unlinkat(folder, temporary.c_str(), 0);
        return false;
    }
    // The rename itself reaches the disk with the folder.
    (void)::fsync(folder);
    return true;
}

// Holds the writers' lock of the folder for as long as it lives: one
// read-modify-write at a time, by any process. A lock file rather than the
// folder itself, since a network home locks only what is open for writing.
class TAssignmentLock {
public:
    TAssignmentLock(int folder, const std::string &fileName)
    {
        const std::string lockName = fileName + ".lock";
        FFd = ::openat(folder, lockName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (FFd < 0) {
            FErrno = errno;
            return;
        }
        // Blocks until the other writer is done: its hold is one short write.
        while (::flock(FFd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                FErrno = errno;
                ::close(FFd);
                FFd = -1;
                return;
            }
        }
    }
    ~TAssignmentLock()
    {
        if (FFd >= 0)
            ::close(FFd);  // releases the lock
    }
    TAssignmentLock(const TAssignmentLock &) = delete;
    TAssignmentLock &operator=(const TAssignmentLock &) = delete;

    bool Held() const { return FFd >= 0; }
    int Errno() const { return FErrno; }

private:
    int FFd = -1;
    int FErrno = 0;
};

class TFolder {
public:
    explicit TFolder(const fs::path &path) : FFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~TFolder()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFolder(const TFolder &) = delete;
    TFolder &operator=(const TFolder &) = delete;

    int Fd() const { return FFd; }

private:
    int FFd;
};

}  // namespace

bool IsComName(const std::string &name)
{
    return ComNumber(name).has_value();
}

std::optional<TComDevice> ResolveComName(const std::string &name)
{
    const auto number = ComNumber(name);
    if (!number)
        return std::nullopt;
    if (std::string redirect = Environment(("KORVANA_" + name).c_str()); !redirect.empty())
        return TComDevice{std::move(redirect), TComSource::Environment, {}};
    const TPortAssignments kept = LoadPortAssignments();
    if (const auto found = kept.Devices.find(name); found != kept.Devices.end())
        return TComDevice{found->second, TComSource::Assignment, {}};
    // The name may be assigned on a line that could not be read: it opens nothing.
    if (kept.Error)
        return TComDevice{{}, TComSource::Unreadable, kept.Error};
    return TComDevice{"/dev/ttyS" + std::to_string(*number - 1), TComSource::Default, {}};
}

std::string PortDevicePath(const std::string &name)
{
    const auto device = ResolveComName(name);
    return device ? device->Path : std::string();
}

fs::path PortAssignmentFile()
{
    // An XDG folder given as a relative path is ignored, as the standard asks.
    fs::path config = Environment("XDG_CONFIG_HOME");
    // An unset variable arrives here as an empty path, which is not absolute either, so it takes
    // the HOME branch too.
    if (!config.is_absolute()) {
        const fs::path home = Environment("HOME");
        if (home.empty())
            return {};
        config = home / ".config";
    }
    return config / "korvana" / "ports.conf";
}

TPortAssignments LoadPortAssignments()
{
    return LoadAssignmentsFrom(PortAssignmentFile());
}

std::map<std::string, std::string> ReadPortAssignments()
{
    return LoadPortAssignments().Devices;
}

std::string AssignmentErrorText(const TAssignmentError &error)
{
    const std::string file = error.File.string();
    switch (error.Fault) {
    case TAssignmentFault::None: break;
    case TAssignmentFault::BadLine:
        return file + ":" + std::to_string(error.Line) + ": cannot read this line (expected COMn=device)";
    case TAssignmentFault::TooLarge:
        return file + ": larger than " + std::to_string(PortAssignmentFileLimit / 1024) + " KiB, not read";
    case TAssignmentFault::NotAFile: return file + ": not a regular file";
    case TAssignmentFault::ReadFailed: return file + ": cannot read: " + SystemText(error.Errno);
    }
    return {};
}

bool WritePortAssignment(const std::string &name, const std::string &device, std::string &error)
{
    if (!IsComName(name)) {
        error = "not a COM name: " + name;
        return false;
    }
    if (!Keepable(device)) {
        error = "a device path with a line break or a blank at either end cannot be kept";
        return false;
    }
    const fs::path file = PortAssignmentFile();
    if (file.empty()) {
        error = "no folder for the settings (neither XDG_CONFIG_HOME nor HOME is set)";
        return false;
    }
    std::error_code folderError;
    fs::create_directories(file.parent_path(), folderError);
    const TFolder folder(file.parent_path());
    if (folder.Fd() < 0) {
        error = file.parent_path().string() + ": cannot write: " + SystemText(errno);
        return false;
    }
    const TAssignmentLock lock(folder.Fd(), file.filename().string());
    if (!lock.Held()) {
        error = file.parent_path().string() + ": cannot lock the assignments: " + SystemText(lock.Errno());
        return false;
    }

    // Read under the lock, so that another writer's assignment is kept.
    TPortAssignments kept = LoadAssignmentsFrom(file);
    if (kept.Error) {
        // Written anew it would lose the line it cannot read; the operator mends it.
        error = AssignmentErrorText(kept.Error) + "; nothing was changed";
        return false;
    }
    if (device.empty())
        kept.Devices.erase(name);
    else
        kept.Devices[name] = device;
    return ReplaceFile(folder.Fd(), file, FileText(kept.Devices), error);
}

/*
 * Puts the reason a serial line failed to open into words, in English or in Russian as
 * Windows-1251 bytes. Both reason functions switch on the kind of failure and gather the details
 * at the time of the call: the group from the device tree, the holders from /proc, the file error
 * from a new read of the port assignments, the descriptor limit from the process itself. The two
 * languages share the lookups of groups and holders and differ in wording, so a new kind of
 * failure needs a case in both switches, or it ends in their default branches.
 */
#include "serial/PortFailureText.h"

#include "protocol/Cp1251.h"
#include "serial/PortAssignment.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <langinfo.h>
#include <string_view>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Out of descriptors: the errno by name and the limit the user can raise,
// since the fix is a larger `ulimit -n` (or fewer devices per process).
std::string DescriptorsExhaustedText(int error)
{
    // Both callers check for EMFILE or ENFILE first, so whatever is not EMFILE here can be named
    // ENFILE.
    const std::string_view name = error == EMFILE ? "EMFILE" : "ENFILE";
    std::string text = std::system_category().message(error) + " (" + std::string(name) + ")";
    rlimit limit{};
    // A failed query only shortens the message: the errno's text and name are already in it.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return text;
    // rlim_cur is the soft limit, the one that open() runs into. RLIM_INFINITY is a huge number
    // that stands for no limit, so it is shown as a word instead of digits.
    const std::string shown = limit.rlim_cur == RLIM_INFINITY ? "unlimited" : std::to_string(limit.rlim_cur);
    // EMFILE is this process's own limit, which the user can raise. ENFILE is the table of the
    // whole system, where a larger `ulimit -n` would not help, so that text gives no such advice.
    if (error == EMFILE)
        return text + ": this process may hold " + shown
               + " descriptors (ulimit -n); raise the limit or flash fewer devices at once";
    return text + ": the system's table of open files is full; this process may hold " + shown
           + " descriptors (ulimit -n)";
}

// Tells the process folders of /proc from its other entries: "4242" passes, "self" and "12ab" do
// not, nor does a number too large for int. Use pid only after true.
bool IsProcessNumber(const std::string &name, int &pid)
{
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    return !name.empty() && error == std::errc() && end == name.data() + name.size();
}

bool HoldsDevice(const fs::path &fdDirectory, const std::string &device)
{
    std::error_code error;
    // A folder this user may not read, or one of a process that has just ended, sets error and
    // gives an empty loop, so that process counts as not holding the device.
    for (const fs::directory_entry &fd : fs::directory_iterator(fdDirectory, error)) {
        std::error_code linkError;
        // The link's target is compared as text, so device has to be the resolved node; a by-id
        // path would not match. The check of linkError keeps the empty path of a failed read from
        // counting as a match.
        if (fs::read_symlink(fd.path(), linkError) == device && !linkError)
            return true;
    }
    return false;
}

// unnamed stands for a process whose name this user may not read.
std::string ProcessName(const fs::path &process, const std::string &unnamed)
{
    std::ifstream in(process / "comm");
    std::string name;
    std::getline(in, name);
    return name.empty() ? unnamed : name;
}

// The result keeps process names as the system gives them, so unnamed must be in the same
// encoding; the Russian caller converts the whole list afterwards.
std::string Holders(const std::string &device, const TDeviceTree &tree, const std::string &unnamed)
{
    // /proc shows an open descriptor as a link to the device's own node.
    const std::string node = tree.ResolvedPath(device);
    std::string holders;
    std::error_code error;
    for (const fs::directory_entry &process : fs::directory_iterator(tree.InTree("/proc"), error)) {
        int pid = 0;
        // A process appears once however many descriptors it has on the node, because HoldsDevice
        // stops at its first match.
        if (!IsProcessNumber(process.path().filename().string(), pid)
            || !HoldsDevice(process.path() / "fd", node))
            continue;
        if (!holders.empty())
            holders += ", ";
        holders += ProcessName(process.path(), unnamed) + " (pid " + std::to_string(pid) + ")";
    }
    return holders;
}

// --- the Russian texts, Windows-1251 bytes ---

const std::string NotFoundRu =
    "\xF3\xF1\xF2\xF0\xEE\xE9\xF1\xF2\xE2\xEE \xED\xE5 \xED\xE0\xE9\xE4\xE5\xED\xEE";  // устройство не найдено
// These pieces are joined as they stand, so their blanks and punctuation at either end count. When
// editing the bytes, keep a digit or a letter from a to f from directly following an escape: C++
// would read it as part of the same \x number. Ending the literal and opening a new one separates
// them.
const std::string NoPermissionRu = "\xED\xE5\xF2 \xEF\xF0\xE0\xE2; ";  // "нет прав; "
const std::string JoinGroupRu =
    "\xE4\xEE\xE1\xE0\xE2\xFC\xF2\xE5 \xEF\xEE\xEB\xFC\xE7\xEE\xE2\xE0\xF2\xE5\xEB\xFF \xE2 "
    "\xE3\xF0\xF3\xEF\xEF\xF3 ";  // "добавьте пользователя в группу "
const std::string LogInAgainRu =
    " \xE8 \xE2\xEE\xE9\xE4\xE8\xF2\xE5 \xE2 \xF1\xE8\xF1\xF2\xE5\xEC\xF3 \xE7\xE0\xED\xEE\xE2\xEE";  // " и войдите в систему заново"
const std::string HeldByRu =
    "\xE7\xE0\xED\xFF\xF2: \xE5\xE3\xEE \xE4\xE5\xF0\xE6\xE8\xF2 ";  // "занят: его держит "
const std::string BusyUnseenRu =
    "\xE7\xE0\xED\xFF\xF2 (\xE5\xE3\xEE \xEE\xF2\xEA\xF0\xFB\xEB\xE0 \xE4\xF0\xF3\xE3\xE0\xFF "
    "\xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0)";  // занят (его открыла другая программа)
const std::string UnnamedProgramRu = "\xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0";  // программа
const std::string NotASerialLineRu =
    "\xFD\xF2\xEE \xED\xE5 \xEF\xEE\xF1\xEB\xE5\xE4\xEE\xE2\xE0\xF2\xE5\xEB\xFC\xED\xFB\xE9 "
    "\xEF\xEE\xF0\xF2";  // это не последовательный порт
const std::string DescriptorsRu =
    "\xE8\xF1\xF7\xE5\xF0\xEF\xE0\xED\xFB \xE4\xE5\xF1\xEA\xF0\xE8\xEF\xF2\xEE\xF0\xFB "
    "\xF4\xE0\xE9\xEB\xEE\xE2";  // исчерпаны дескрипторы файлов
const std::string FileTableFullRu =
    "\xF1\xE8\xF1\xF2\xE5\xEC\xED\xE0\xFF \xF2\xE0\xE1\xEB\xE8\xF6\xE0 \xEE\xF2\xEA\xF0\xFB\xF2\xFB\xF5 "
    "\xF4\xE0\xE9\xEB\xEE\xE2 \xE7\xE0\xEF\xEE\xEB\xED\xE5\xED\xE0";  // системная таблица открытых файлов заполнена
// The limit is put between this piece and one of the next two: RaiseLimitRu for EMFILE,
// DescriptorsLimitRu for ENFILE.
const std::string MayHoldRu =
    ": \xEF\xF0\xEE\xF6\xE5\xF1\xF1 \xEC\xEE\xE6\xE5\xF2 \xE4\xE5\xF0\xE6\xE0\xF2\xFC \xED\xE5 "
    "\xE1\xEE\xEB\xFC\xF8\xE5 ";  // ": процесс может держать не больше "
const std::string RaiseLimitRu =
    " \xE4\xE5\xF1\xEA\xF0\xE8\xEF\xF2\xEE\xF0\xEE\xE2 (ulimit -n); \xF3\xE2\xE5\xEB\xE8\xF7\xFC\xF2\xE5 "
    "\xEF\xF0\xE5\xE4\xE5\xEB \xE8\xEB\xE8 \xEF\xF0\xEE\xF8\xE8\xE2\xE0\xE9\xF2\xE5 \xEC\xE5\xED\xFC\xF8\xE5 "
    "\xF3\xF1\xF2\xF0\xEE\xE9\xF1\xF2\xE2 \xF1\xF0\xE0\xE7\xF3";  // " дескрипторов (ulimit -n); увеличьте предел или прошивайте меньше устройств сразу"
const std::string DescriptorsLimitRu =
    " \xE4\xE5\xF1\xEA\xF0\xE8\xEF\xF2\xEE\xF0\xEE\xE2 (ulimit -n)";  // " дескрипторов (ulimit -n)"
const std::string UnlimitedRu =
    "\xE1\xE5\xE7 \xEE\xE3\xF0\xE0\xED\xE8\xF7\xE5\xED\xE8\xFF";  // без ограничения
const std::string SystemErrorRu =
    "\xEE\xF8\xE8\xE1\xEA\xE0 \xF1\xE8\xF1\xF2\xE5\xEC\xFB: ";  // "ошибка системы: "
const std::string SystemRefusedRu =
    "\xF1\xE8\xF1\xF2\xE5\xEC\xE0 \xEE\xF2\xEA\xE0\xE7\xE0\xEB\xE0 \xE2 "
    "\xEE\xF2\xEA\xF0\xFB\xF2\xE8\xE8";  // система отказала в открытии

const std::string NoDeviceRu =
    "\xED\xE5\xF2 \xF3\xF1\xF2\xF0\xEE\xE9\xF1\xF2\xE2\xE0: ";  // "нет устройства: "
// Ends in a blank because the file's path follows; the text without a path has to cut that blank
// off.
const std::string AssignmentFileRu =
    "\xF4\xE0\xE9\xEB \xED\xE0\xE7\xED\xE0\xF7\xE5\xED\xE8\xE9 \xEF\xEE\xF0\xF2\xEE\xE2 ";  // "файл назначений портов "
const std::string LineNumberRu = ", \xF1\xF2\xF0\xEE\xEA\xE0 ";  // ", строка "
const std::string BadLineRu =
    ": \xF1\xF2\xF0\xEE\xEA\xE0 \xED\xE5 \xF7\xE8\xF2\xE0\xE5\xF2\xF1\xFF (\xED\xF3\xE6\xED\xEE "
    "COMn=\xF3\xF1\xF2\xF0\xEE\xE9\xF1\xF2\xE2\xEE)";  // ": строка не читается (нужно COMn=устройство)"
// The 64 is typed into the text and must be changed together with PortAssignmentFileLimit (64 *
// 1024 bytes).
const std::string TooLargeRu =
    " \xE1\xEE\xEB\xFC\xF8\xE5 64 \xCA\xE8\xC1 \xE8 \xED\xE5 "
    "\xF7\xE8\xF2\xE0\xE5\xF2\xF1\xFF";  // " больше 64 КиБ и не читается"
const std::string NotAFileRu =
    ": \xFD\xF2\xEE \xED\xE5 \xEE\xE1\xFB\xF7\xED\xFB\xE9 \xF4\xE0\xE9\xEB";  // ": это не обычный файл"
const std::string NotReadRu = " \xED\xE5 \xF7\xE8\xF2\xE0\xE5\xF2\xF1\xFF";  // " не читается"

// The cast matters where char is signed: there the byte 0xEE is a negative number, and without the
// cast it would pass as less than 0x80.
bool IsAscii(const std::string &text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The system's text for error in the user's language where Windows-1251 can
// hold it, else the untranslated one, which is plain ASCII.
std::string SystemTextCp1251(int error)
{
    const std::string text = std::system_category().message(error);
    if (IsAscii(text))
        return text;
    // The message comes in the locale's encoding, and the conversion reads UTF-8, so it is tried
    // under a UTF-8 locale alone. The strict form yields nothing when a character has no place in
    // Windows-1251, and the untranslated text below is used then.
    if (std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0)
        if (const std::optional<std::string> converted = Utf8ToCp1251Strict(text))
            return *converted;
    const char *untranslated = ::strerrordesc_np(error);
    // The C library has no description for an errno it does not know; such a one is shown by
    // number, e.g. "errno 5000".
    return untranslated != nullptr ? untranslated : "errno " + std::to_string(error);
}

// The Russian counterpart of DescriptorsExhaustedText. For EMFILE and a soft limit of 1024 it
// joins DescriptorsRu, " (EMFILE)", MayHoldRu, "1024" and RaiseLimitRu. It relies on the same
// precondition: error is EMFILE or ENFILE.
std::string DescriptorsExhaustedCp1251(int error)
{
    const std::string_view name = error == EMFILE ? "EMFILE" : "ENFILE";
    std::string text = (error == EMFILE ? DescriptorsRu : FileTableFullRu) + " (" + std::string(name) + ")";
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return text;
    const std::string shown = limit.rlim_cur == RLIM_INFINITY ? UnlimitedRu : std::to_string(limit.rlim_cur);
    return text + MayHoldRu + shown + (error == EMFILE ? RaiseLimitRu : DescriptorsLimitRu);
}

std::string DeviceGroup(const std::string &group)
{
    // A device of root's own group has no group to join; serial lines are dialout's.
    return group.empty() || group == "root" ? "dialout" : group;
}

}  // namespace

std::string AssignmentErrorCp1251(const TAssignmentError &error)
{
    // Reached when the file could be read again by the time its error was asked for, for instance
    // because it was mended after the failed open. There is no path to name, so the blank before
    // it is dropped; NotReadRu brings its own.
    if (!error)
        return NoDeviceRu + AssignmentFileRu.substr(0, AssignmentFileRu.size() - 1) + NotReadRu;
    const std::string file = AssignmentFileRu + Utf8ToCp1251(error.File.string());
    // There is no default branch, so a compiler can warn when a new fault has no case here.
    switch (error.Fault) {
    case TAssignmentFault::BadLine:
        return NoDeviceRu + file + LineNumberRu + std::to_string(error.Line) + BadLineRu;
    case TAssignmentFault::TooLarge: return NoDeviceRu + file + TooLargeRu;
    case TAssignmentFault::NotAFile: return NoDeviceRu + file + NotAFileRu;
    // ReadFailed leaves the switch for the return below, the one text that uses Errno. None has
    // already returned above and is listed to complete the switch.
    case TAssignmentFault::ReadFailed:
    case TAssignmentFault::None: break;
    }
    return NoDeviceRu + file + NotReadRu + ": " + SystemTextCp1251(error.Errno);
}

std::string PortHolders(const std::string &device, const TDeviceTree &tree)
{
    return Holders(device, tree, "a program");
}

std::string PortFailureReason(const TPortFailure &failure, const std::string &device, const TDeviceTree &tree)
{
    switch (failure.Error) {
    case TPortError::NotFound: return "not found";
    case TPortError::AccessDenied: return "no permission; " + PermissionHint(DeviceGroupName(tree, device));
    case TPortError::Busy: {
        const std::string holders = PortHolders(device, tree);
        // An empty list does not mean that the device is free: the holder may belong to another
        // user, whose descriptors /proc hides from this one.
        return holders.empty() ? "busy (another program has it open)" : "busy: held by " + holders;
    }
    case TPortError::NotATerminal: return "not a serial line";
    case TPortError::Unassigned: {
        // The file is read anew for its error. If it has become readable since the failed open,
        // error is none and the general sentence is used.
        const TAssignmentError error = LoadPortAssignments().Error;
        return "no device: "
               + (error ? AssignmentErrorText(error)
                        : std::string("the file of port assignments cannot be read"));
    }
    default:
        // These two get a text of their own because the remedy lies in the limits and not in the
        // device.
        if (failure.Errno == EMFILE || failure.Errno == ENFILE)
            return DescriptorsExhaustedText(failure.Errno);
        return failure.Errno != 0 ? std::system_category().message(failure.Errno) : "the system refused it";
    }
}

std::string PortFailureReasonCp1251(const TPortFailure &failure, const std::string &device,
                                    const TDeviceTree &tree)
{
    switch (failure.Error) {
    case TPortError::NotFound: return NotFoundRu;
    case TPortError::AccessDenied: {
        // The group's name stands twice in the hint, as the group to join and inside the command,
        // so it is resolved and converted once.
        const std::string group = Utf8ToCp1251(DeviceGroup(DeviceGroupName(tree, device)));
        return NoPermissionRu + JoinGroupRu + group + " (sudo usermod -aG " + group + " \"$USER\")"
               + LogInAgainRu;
    }
    case TPortError::Busy: {
        // The list is built in UTF-8 and converted as a whole, so the Russian word for an unnamed
        // program first goes to UTF-8; left as Windows-1251 bytes it would be converted twice.
        const std::string holders = Utf8ToCp1251(Holders(device, tree, Cp1251ToUtf8(UnnamedProgramRu)));
        return holders.empty() ? BusyUnseenRu : HeldByRu + holders;
    }
    case TPortError::NotATerminal: return NotASerialLineRu;
    // The temporary result of the load lives until the end of this full expression, so the
    // reference passed on stays valid during the call.
    case TPortError::Unassigned: return AssignmentErrorCp1251(LoadPortAssignments().Error);
    default:
        if (failure.Errno == EMFILE || failure.Errno == ENFILE)
            return DescriptorsExhaustedCp1251(failure.Errno);
        return failure.Errno != 0 ? SystemErrorRu + SystemTextCp1251(failure.Errno) : SystemRefusedRu;
    }
}

std::string PermissionHint(const std::string &group)
{
    // Replaces an empty group or root by dialout, so callers can pass the group just as the device
    // tree reports it.
    const std::string name = DeviceGroup(group);
    return "add this user to the group " + name + " (sudo usermod -aG " + name
           + " \"$USER\"), then log in again";
}

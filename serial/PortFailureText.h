#pragma once
// Why a serial line would not open, in words: the one text for the window's
// CONFIG dialog and menu tips, its stderr line, and the flasher's messages
// and records.

#include "serial/DeviceTree.h"
#include "serial/PortAssignment.h"
#include "serial/SerialPort.h"

#include <string>

// For a failed open of device (a path as the system names it):
//   "not found"
//   "no permission; add this user to the group dialout (sudo usermod ...), then log in again"
//   "busy: held by minicom (pid 4242)", or "busy (another program has it open)"
//     where /proc shows no holder
//   "not a serial line"
//   "no device: " and why the file of assignments cannot be read, naming it
//     and the line (a COM name that is not assigned opens nothing then)
//   out of descriptors (EMFILE, ENFILE): the errno's name and the `ulimit -n` limit
//   otherwise the system's text for the errno ("the system refused it" without one).
std::string PortFailureReason(const TPortFailure &failure, const std::string &device,
                              const TDeviceTree &tree = SystemDeviceTree());

// The same reasons in Russian, as Windows-1251 bytes: the window's log line,
// CONFIG's status line and the port menu's tips take them from here.
//   "устройство не найдено"
//   "нет прав; добавьте пользователя в группу dialout (sudo usermod ...) и войдите в систему заново"
//   "занят: его держит minicom (pid 4242)", or "занят (его открыла другая программа)"
//   "это не последовательный порт"
//   "нет устройства: файл назначений портов …, строка 3: строка не читается (нужно COMn=устройство)"
//   out of descriptors: what ran out, the errno's name and the `ulimit -n` limit
//   otherwise "ошибка системы: " and the system's text for the errno
//   ("система отказала в открытии" without one).
std::string PortFailureReasonCp1251(const TPortFailure &failure, const std::string &device,
                                    const TDeviceTree &tree = SystemDeviceTree());

// Why a COM name has no device while the file of assignments cannot be read
// (error, none when even its error is unknown), in Russian as Windows-1251
// bytes: "нет устройства: файл назначений портов …, строка 3: ...". The
// window's port texts all take it from here.
std::string AssignmentErrorCp1251(const TAssignmentError &error);

// The hint for a device of group (empty or root: dialout, the serial lines' group).
std::string PermissionHint(const std::string &group);

// The programs that have device open, as /proc shows them to this user:
// "minicom (pid 4242)", several joined by ", "; empty when none is seen.
std::string PortHolders(const std::string &device, const TDeviceTree &tree = SystemDeviceTree());

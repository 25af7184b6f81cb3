#pragma once
// --log DIR: one file per device and run, for production records, named by
// the port, the device it opened and the run's start time, e.g.
// ttyUSB0_20261221T011744Z.log, COM3-ttyUSB0_20261221T011744Z.log or
// serial_by-id_usb-FTDI_FT232R-if00-port0-ttyUSB0_20261221T011744Z.log. A file is
// always new: it is never opened through a link or over an existing file,
// and a second run in the same second gets "-2", "-3", ... before ".log".

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

// The port as a file name part: "/dev/" dropped, "/" and every character
// outside A-Z a-z 0-9 . _ - made "_", no leading dot, at most 100 bytes.
std::string SafeFileNamePart(std::string_view port);

// "<port part>_<YYYYMMDDTHHMMSSZ>.log", the time in UTC. With the device
// node a COM name or a link led to, both: "COM3-ttyUSB0_20261221T011744Z.log".
std::string DeviceLogFileName(std::string_view port, std::chrono::system_clock::time_point start);
std::string DeviceLogFileName(std::string_view port, std::string_view device,
                              std::chrono::system_clock::time_point start);

// "2026-12-21T01:17:44.123Z": the time in UTC, ISO 8601, to the millisecond.
std::string UtcTimeText(std::chrono::system_clock::time_point when);

// "2026-12-21T01:17:44.123Z <line>": a line of the file with its UTC time.
std::string TimedLogLine(std::chrono::system_clock::time_point when, std::string_view line);

// Makes directory and its parents where they are missing and checks that
// files can be made in it; an error text when not.
std::string MakeLogDirectory(const std::filesystem::path &directory);

class TDeviceLogFile {
public:
    ~TDeviceLogFile();
    TDeviceLogFile(const TDeviceLogFile &) = delete;
    TDeviceLogFile &operator=(const TDeviceLogFile &) = delete;

    // Creates the run's file in directory; nothing and an error text when it cannot.
    static std::unique_ptr<TDeviceLogFile> Create(const std::filesystem::path &directory,
                                                  std::string_view port,
                                                  std::chrono::system_clock::time_point start,
                                                  std::string &error);
    // Named by the port and the device node it led to.
    static std::unique_ptr<TDeviceLogFile> Create(const std::filesystem::path &directory,
                                                  std::string_view port, std::string_view device,
                                                  std::chrono::system_clock::time_point start,
                                                  std::string &error);

    // Appends the line and a line end, straight to the file: a record survives
    // a killed run. False when the write failed (a full disk, a file size
    // limit); the first failure is kept.
    bool WriteLine(std::string_view line);
    // Puts the file on the disk and closes it: a disk that fills up under
    // delayed allocation refuses here. False when this or any write failed.
    bool Finish();

    // The errno of the first failure; 0 while there was none.
    int FailedErrno() const { return FFailedErrno; }

    const std::filesystem::path &Path() const { return FPath; }

private:
    TDeviceLogFile(int fd, std::filesystem::path path) : FFd(fd), FPath(std::move(path)) {}

    int FFd;
    std::filesystem::path FPath;
    int FFailedErrno = 0;
};

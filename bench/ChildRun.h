#pragma once
// A program of the bench's own (korvana-flash, korvana-bare-client) run to
// its end as a child: its stdout, its wall time, its own CPU and its peak size.

#include <QByteArray>

#include <string>
#include <vector>

struct TChildExit {
    int Status = 0;  // as wait4 gives it
    double WallSeconds = 0;
    double CpuSeconds = 0;  // the child's user + system, from wait4
    double PeakRssMB = 0;   // the child's high-water mark (VmHWM), in 10^6 bytes
    QByteArray Out;
};

// Runs arguments[0] with the rest as its arguments, stdin from /dev/null,
// stdout read to its end, stderr into errorPath. std::runtime_error when the
// program does not start.
TChildExit RunChildProgram(const std::vector<std::string> &arguments, const std::string &errorPath);

// The last 2000 characters of the file at path, for an error message.
std::string FileTail(const std::string &path);

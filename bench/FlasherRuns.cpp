#include "bench/FlasherRuns.h"

#include "dialogue/FirmwareUpdate.h"
#include "sim/harness/SimulatorProcess.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int RssSampleMs = 50;

double Seconds(const timeval &t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

struct TChildExit {
    int Status = 0;
    double WallSeconds = 0;
    double CpuSeconds = 0;
    double PeakRssMB = 0;
    QByteArray Out;
};

// A running process's peak resident size (VmHWM), 0 once it is gone. Not
// wait4's ru_maxrss: that also holds the spawning process's size before the
// exec, which would hide the flasher's own below the bench's.
double HighWaterMB(pid_t pid)
{
    std::FILE *status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "re");
    if (status == nullptr)
        return 0;
    char line[256];
    double kilobytes = 0;
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, "VmHWM: %lf kB", &kilobytes) == 1)
            break;
    std::fclose(status);
    return kilobytes * 1024.0 / 1e6;
}

// Runs program with arguments, stdout into a pipe read to its end, stderr
// into errorPath; wait4 gives the child's own CPU, and its peak size is read
// from /proc every RssSampleMs while it runs.
TChildExit RunChild(const std::vector<std::string> &arguments, const std::string &errorPath)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe for korvana-flash");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        throw std::runtime_error("korvana-flash did not start: " + std::string(std::strerror(spawned)));
    }

    TChildExit result;
    char buffer[4096];
    for (;;) {
        // The high-water mark only grows: the last reading before the exit
        // misses at most what the child added in its last interval.
        result.PeakRssMB = std::max(result.PeakRssMB, HighWaterMB(pid));
        pollfd output{pipeFds[0], POLLIN, 0};
        if (::poll(&output, 1, RssSampleMs) == 0)
            continue;
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0)
            result.Out.append(buffer, n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(pipeFds[0]);

    rusage usage{};
    while (::wait4(pid, &result.Status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    result.CpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    return result;
}

QString ReadText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll().right(2000)) : QString();
}

}  // namespace

double TFlasherRun::SlowestDeviceSeconds() const
{
    return DeviceSeconds.empty() ? 0 : *std::max_element(DeviceSeconds.begin(), DeviceSeconds.end());
}

TMachineLoad ReadMachineLoad()
{
    TMachineLoad machine;
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    machine.Cores = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0
                        ? CPU_COUNT(&cpus)
                        : static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));
    if (::getloadavg(machine.Load, 3) != 3)
        machine.Load[0] = machine.Load[1] = machine.Load[2] = -1;
    return machine;
}

QString FlasherExecutablePath()
{
    return QStringLiteral(KORVANA_FLASH_PATH);
}

TFlasherRun MeasureFlasher(const QString &packagePath, int devices, const QStringList &simulatorArguments)
{
    std::vector<std::unique_ptr<TSimulatorProcess>> simulators;
    std::vector<std::string> arguments{FlasherExecutablePath().toStdString(), packagePath.toStdString()};
    for (int i = 0; i < devices; ++i) {
        auto simulator = std::make_unique<TSimulatorProcess>();
        if (!simulator->Start(simulatorArguments))
            throw std::runtime_error("simulator for the flasher: " + simulator->ErrorText().toStdString());
        arguments.push_back("--port");
        arguments.push_back(simulator->SlavePath().toStdString());
        simulators.push_back(std::move(simulator));
    }
    arguments.push_back("--json");
    arguments.push_back("--quiet");

    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw std::runtime_error("no temporary directory");
    const QString errorPath = scratch.filePath(QStringLiteral("stderr"));
    const TChildExit exit = RunChild(arguments, errorPath.toStdString());
    if (!WIFEXITED(exit.Status) || WEXITSTATUS(exit.Status) != 0)
        throw std::runtime_error("korvana-flash failed (status " + std::to_string(exit.Status)
                                 + "): " + ReadText(errorPath).toStdString());

    TFlasherRun run;
    run.Devices = devices;
    run.WallSeconds = exit.WallSeconds;
    run.CpuSeconds = exit.CpuSeconds;
    run.PeakRssMB = exit.PeakRssMB;
    for (const QByteArray &line : exit.Out.split('\n')) {
        const QJsonObject device = QJsonDocument::fromJson(line).object();
        if (device.contains(QStringLiteral("seconds")))
            run.DeviceSeconds.push_back(device.value(QStringLiteral("seconds")).toDouble());
    }
    if (static_cast<int>(run.DeviceSeconds.size()) != devices)
        throw std::runtime_error("korvana-flash printed " + std::to_string(run.DeviceSeconds.size())
                                 + " device results for " + std::to_string(devices)
                                 + " devices: " + exit.Out.left(2000).toStdString());

    for (auto &simulator : simulators) {
        const auto report = simulator->Stop();
        if (!report || report->Blocks != static_cast<int>(FirmwareBytesToSend / 16) || !report->BlocksInOrder)
            throw std::runtime_error("a simulator did not receive the whole image from korvana-flash");
    }
    return run;
}

#include "bench/ChildRun.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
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

// A running process's peak resident size (VmHWM), 0 once it is gone. Not
// wait4's ru_maxrss: that also holds the spawning process's size before the
// exec, which would hide the child's own below the bench's.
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

}  // namespace

// wait4 gives the child's own CPU, and its peak size is read from /proc
// every RssSampleMs while it runs.
TChildExit RunChildProgram(const std::vector<std::string> &arguments, const std::string &errorPath)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe for " + arguments.at(0));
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
        throw std::runtime_error(arguments[0] + " did not start: " + std::string(std::strerror(spawned)));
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

std::string FileTail(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

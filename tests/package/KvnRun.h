#pragma once
// kvn run as a separate process, as an operator or a script would run it,
// with a deadline, and the inputs of a pack.

#include "PackageTestSupport.h"

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kvnrun {

struct TRunResult {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

struct TRunLimits {
    std::optional<rlim_t> FileSize;  // RLIMIT_FSIZE: writes past it fail with EFBIG
    std::chrono::seconds Deadline{30};
};

// Waits for the child without spinning: its pidfd becomes readable when it ends.
inline bool WaitForExit(pid_t pid, std::chrono::milliseconds deadline, int &status)
{
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidFd >= 0) {
        pollfd ready{pidFd, POLLIN, 0};
        int polled = 0;
        do
            polled = ::poll(&ready, 1, static_cast<int>(deadline.count()));
        while (polled < 0 && errno == EINTR);
        ::close(pidFd);
        if (polled == 0)
            return false;
    }
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

// Runs program with args in dir; its output goes through files in dir.
inline TRunResult RunProgram(const TScratchDir &dir, const std::string &program,
                             std::vector<std::string> args, const TRunLimits &limits = {})
{
    const std::string outFile = dir.File("kvn.out");
    const std::string errFile = dir.File("kvn.err");
    const std::string workDir = dir.Path().string();
    args.insert(args.begin(), program);
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    TRunResult result;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "cannot start " << program;
        return result;
    }
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0
            || ::dup2(err, STDERR_FILENO) < 0 || ::chdir(workDir.c_str()) != 0)
            ::_exit(127);  // in dir, so that a relative name stays inside it
        if (limits.FileSize) {
            // A write past the limit fails with EFBIG instead of raising SIGXFSZ.
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            ::sigaction(SIGXFSZ, &ignore, nullptr);
            const rlimit size{*limits.FileSize, *limits.FileSize};
            ::setrlimit(RLIMIT_FSIZE, &size);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (!WaitForExit(pid, limits.Deadline, status)) {
        ADD_FAILURE() << program << " did not end within " << limits.Deadline.count()
                      << " s: " << (args.size() > 1 ? args[1] : std::string());
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return result;
    }
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.Out = ReadFile(outFile);
    result.Err = ReadFile(errFile);
    return result;
}

inline TRunResult RunKvn(const TScratchDir &dir, std::vector<std::string> args, const TRunLimits &limits = {})
{
    return RunProgram(dir, KVN_EXECUTABLE, std::move(args), limits);
}

inline constexpr char NotesUtf8[] = "Версия 1.08\r\nИсправлено: «обмен»\r\n";

// Input files for a pack: image, notes (UTF-8) and banner.
struct TPackInputs {
    explicit TPackInputs(const TScratchDir &dir)
        : Image(dir.File("image.in")), Notes(dir.File("notes.in")), Banner(dir.File("banner.in"))
    {
        ImageBytes.resize(50000);
        for (std::size_t i = 0; i < ImageBytes.size(); ++i)
            ImageBytes[i] = static_cast<char>(i * 31 % 256);
        WriteFile(Image, ImageBytes);
        WriteFile(Notes, std::string(NotesUtf8));
        WriteFile(Banner, SampleBmp(400, 150, 8));
    }
    std::vector<std::string> Args(const std::string &output) const
    {
        return {"pack",     "--image", Image,    "--params", "0a1B2c3D", "--notes", Notes,
                "--banner", Banner,    "--seed", "99",       "-o",       output};
    }
    std::string Image, Notes, Banner;
    std::string ImageBytes;
};

}  // namespace kvnrun

#pragma once
// A pseudo-terminal standing in for the COM line: the component opens the
// slave through KORVANA_COMn, the test keeps the master and plays the device.

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

class PtyLine {
public:
    explicit PtyLine(const char *portVariable = "KORVANA_COM1")
    {
        FMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (FMaster < 0 || grantpt(FMaster) != 0 || unlockpt(FMaster) != 0)
            return;
        // Bytes pass unchanged in both directions.
        termios settings{};
        if (tcgetattr(FMaster, &settings) == 0) {
            cfmakeraw(&settings);
            tcsetattr(FMaster, TCSANOW, &settings);
        }
        FSlaveName = ptsname(FMaster);
        setenv(portVariable, FSlaveName.c_str(), 1);
        FVariable = portVariable;
    }
    ~PtyLine()
    {
        if (!FVariable.empty())
            unsetenv(FVariable.c_str());
        if (FMaster >= 0)
            close(FMaster);
    }
    PtyLine(const PtyLine &) = delete;
    PtyLine &operator=(const PtyLine &) = delete;

    bool Ok() const { return FMaster >= 0 && !FSlaveName.empty(); }

    // Reads until count bytes have come or the deadline passes.
    std::vector<std::uint8_t> Read(std::size_t count,
                                   std::chrono::milliseconds deadline = std::chrono::seconds(5))
    {
        std::vector<std::uint8_t> got;
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (got.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd fd{FMaster, POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                break;
            if ((fd.revents & POLLIN) == 0)
                break;  // the slave side is closed
            std::uint8_t chunk[256];
            const ssize_t n = read(FMaster, chunk, std::min(sizeof chunk, count - got.size()));
            if (n <= 0) {
                if (n < 0 && errno == EAGAIN)
                    continue;
                break;
            }
            got.insert(got.end(), chunk, chunk + n);
        }
        return got;
    }

    // Whatever is waiting right now; the component hands every write to the
    // kernel before it returns, so nothing is still on its way.
    std::vector<std::uint8_t> Pending()
    {
        std::vector<std::uint8_t> got;
        std::uint8_t chunk[256];
        ssize_t n;
        while ((n = read(FMaster, chunk, sizeof chunk)) > 0)
            got.insert(got.end(), chunk, chunk + n);
        return got;
    }

    bool Write(const std::vector<std::uint8_t> &bytes)
    {
        return write(FMaster, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

private:
    int FMaster = -1;
    std::string FSlaveName;
    std::string FVariable;
};

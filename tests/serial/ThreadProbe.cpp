/*
 * Sums the CPU time of this process's threads whose comm entry matches, taking clock ticks from
 * each one's stat entry and converting them to milliseconds. An empty result means no time could
 * be read for a matching thread, unlike zero, which means one has used too little to count.
 */
#include "ThreadProbe.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

std::optional<std::chrono::milliseconds> ReceiveThreadCpuTime()
{
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    std::optional<std::chrono::milliseconds> total;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream commFile(task.path() / "comm");
        std::string comm;
        if (!std::getline(commFile, comm) || comm != "TCommThread")
            continue;
        std::ifstream statFile(task.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        // Fields after the name in parentheses; utime and stime are the 12th and 13th of them.
        const auto close = stat.rfind(')');
        // A thread that ends between the two reads can leave stat empty; it is skipped.
        if (close == std::string::npos)
            continue;
        // Skips the parenthesis and the space, so field 1 is the thread state.
        std::istringstream fields(stat.substr(close + 2));
        std::string field;
        long long utime = 0;
        long long stime = 0;
        for (int index = 1; index <= 13 && fields >> field; ++index) {
            if (index == 12)
                utime = std::stoll(field);
            if (index == 13)
                stime = std::stoll(field);
        }
        // Multiplying first keeps fractions of a second: at 100 ticks per second, 7 ticks give 70
        // ms, not 0.
        const auto used = std::chrono::milliseconds((utime + stime) * 1000 / ticksPerSecond);
        total = total.value_or(std::chrono::milliseconds(0)) + used;
    }
    return total;
}

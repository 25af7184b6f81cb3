#include "LineHammer.h"

#include <poll.h>
#include <unistd.h>

void TLineHammer::Run()
{
    std::vector<std::uint8_t> block(512);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i);
    // A full line for this long means the slave is not being read.
    constexpr int StallMilliseconds = 100;
    for (;;) {
        {
            std::lock_guard lock(FLock);
            if (FStop)
                return;
        }
        pollfd room{FMaster, POLLOUT, 0};
        const int ready = poll(&room, 1, StallMilliseconds);
        if (ready == 0) {
            {
                std::lock_guard lock(FLock);
                FStalled = true;
            }
            FChanged.notify_all();
            continue;
        }
        const ssize_t n = (room.revents & POLLOUT) != 0 ? write(FMaster, block.data(), block.size()) : -1;
        std::unique_lock lock(FLock);
        if (n > 0)
            FSent += static_cast<std::uint64_t>(n);
        else  // the slave is closed for the moment: wait for a stop instead of spinning
            FChanged.wait_for(lock, std::chrono::milliseconds(5), [this] { return FStop; });
    }
}

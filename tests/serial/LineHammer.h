#pragma once
// The device end sending without pause, from a thread of its own, and a
// watchdog that ends the test run when a step hangs instead of failing.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

class TLineHammer {
public:
    explicit TLineHammer(int master) : FMaster(master), FThread([this] { Run(); }) {}
    ~TLineHammer()
    {
        {
            std::lock_guard lock(FLock);
            FStop = true;
        }
        FChanged.notify_all();
        FThread.join();
    }
    TLineHammer(const TLineHammer &) = delete;
    TLineHammer &operator=(const TLineHammer &) = delete;

    // True once the line stayed full for a while after this call: nobody reads the slave.
    bool WaitUntilStalled(std::chrono::milliseconds deadline)
    {
        std::unique_lock lock(FLock);
        FStalled = false;
        return FChanged.wait_for(lock, deadline, [this] { return FStalled; });
    }

    std::uint64_t Sent()
    {
        std::lock_guard lock(FLock);
        return FSent;
    }

private:
    void Run();

    int FMaster;
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FStop = false;
    bool FStalled = false;
    std::uint64_t FSent = 0;
    std::thread FThread;
};

class TWatchdog {
public:
    TWatchdog(std::chrono::seconds limit, const char *step)
        : FThread([this, limit, step] {
              std::unique_lock lock(FLock);
              if (!FChanged.wait_for(lock, limit, [this] { return FDone; })) {
                  std::fprintf(stderr, "watchdog: '%s' hangs\n", step);
                  std::_Exit(3);
              }
          })
    {
    }
    ~TWatchdog()
    {
        {
            std::lock_guard lock(FLock);
            FDone = true;
        }
        FChanged.notify_all();
        FThread.join();
    }
    TWatchdog(const TWatchdog &) = delete;
    TWatchdog &operator=(const TWatchdog &) = delete;

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FDone = false;
    std::thread FThread;
};

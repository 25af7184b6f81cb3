#pragma once
// A device monitor that a test feeds: Plug and Unplug queue an event and make
// the descriptor readable, as udev's socket is while events wait. The fake
// tree the test builds beside it is what the listing then reads.

#include "serial/DeviceMonitor.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <sys/eventfd.h>
#include <unistd.h>

class TFakeDeviceMonitor final : public TDeviceMonitor {
public:
    TFakeDeviceMonitor() : FReady(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~TFakeDeviceMonitor() override
    {
        if (FReady >= 0)
            ::close(FReady);
    }
    TFakeDeviceMonitor(const TFakeDeviceMonitor &) = delete;
    TFakeDeviceMonitor &operator=(const TFakeDeviceMonitor &) = delete;

    int Descriptor() const override { return FReady; }

    std::vector<TDeviceEvent> ReadEvents() override
    {
        std::uint64_t count = 0;
        (void)!::read(FReady, &count, sizeof count);
        const std::lock_guard<std::mutex> hold(FLock);
        std::vector<TDeviceEvent> events(FQueued.begin(), FQueued.end());
        FQueued.clear();
        return events;
    }

    // May be called from any thread.
    void Push(TDeviceEvent event)
    {
        {
            const std::lock_guard<std::mutex> hold(FLock);
            FQueued.push_back(std::move(event));
        }
        const std::uint64_t one = 1;
        (void)!::write(FReady, &one, sizeof one);
    }
    void Plug(const std::string &node, std::vector<std::string> links = {}, std::string usbId = {})
    {
        Push({TDeviceEvent::TAction::Added, node, std::move(links), std::move(usbId)});
    }
    void Unplug(const std::string &node, std::vector<std::string> links = {}, std::string usbId = {})
    {
        Push({TDeviceEvent::TAction::Removed, node, std::move(links), std::move(usbId)});
    }

private:
    int FReady;
    std::mutex FLock;
    std::deque<TDeviceEvent> FQueued;
};

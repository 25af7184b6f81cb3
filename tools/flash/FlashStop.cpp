/*
 * Carries one stop request from the thread that makes it to every subscribed listener. FLock
 * orders Request against Subscribe, so a listener is either in the map when the request walks it
 * or finds the signal set; it cannot miss both.
 */
#include "tools/flash/FlashStop.h"

#include <utility>

TFlashStop::TSubscription::TSubscription(TSubscription &&other) noexcept
    : FStop(std::exchange(other.FStop, nullptr)), FKey(std::exchange(other.FKey, 0))
{
}

TFlashStop::TSubscription &TFlashStop::TSubscription::operator=(TSubscription &&other) noexcept
{
    if (this != &other) {
        Reset();
        FStop = std::exchange(other.FStop, nullptr);
        FKey = std::exchange(other.FKey, 0);
    }
    return *this;
}

void TFlashStop::TSubscription::Reset()
{
    if (FStop)
        FStop->Unsubscribe(FKey);
    FStop = nullptr;
}

void TFlashStop::Request(int signalNumber)
{
    const std::lock_guard lock(FLock);
    int none = 0;
    // Zero means no request, so a number of 0 or below is stored as 1.
    if (!FSignal.compare_exchange_strong(none, signalNumber > 0 ? signalNumber : 1,
                                         std::memory_order_acq_rel))
        return;
    // Runs under FLock, which is not recursive: a listener that subscribes or unsubscribes here
    // would deadlock.
    for (const auto &[key, listener] : FListeners)
        listener();
}

TFlashStop::TSubscription TFlashStop::Subscribe(TListener listener)
{
    const std::lock_guard lock(FLock);
    if (Requested())
        listener();
    const std::uint64_t key = FNextKey++;
    FListeners.emplace(key, std::move(listener));
    return TSubscription(this, key);
}

void TFlashStop::Unsubscribe(std::uint64_t key)
{
    const std::lock_guard lock(FLock);
    FListeners.erase(key);
}

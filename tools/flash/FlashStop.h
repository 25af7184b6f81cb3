#pragma once
// The stop of a whole run, asked for by a stop signal on the main thread
// and seen by every device thread. A device's line subscribes the call that
// ends its wait for an answer at once; the request makes every such call,
// and a line that subscribes after it is called at once.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

class TFlashStop {
public:
    using TListener = std::function<void()>;

    // Holds a listener subscribed while it lives.
    class TSubscription {
    public:
        TSubscription() = default;
        TSubscription(TSubscription &&other) noexcept;
        TSubscription &operator=(TSubscription &&other) noexcept;
        TSubscription(const TSubscription &) = delete;
        TSubscription &operator=(const TSubscription &) = delete;
        ~TSubscription() { Reset(); }
        // The listener is called no more once this returns.
        void Reset();

    private:
        friend class TFlashStop;
        TSubscription(TFlashStop *stop, std::uint64_t key) : FStop(stop), FKey(key) {}
        TFlashStop *FStop = nullptr;
        std::uint64_t FKey = 0;
    };

    TFlashStop() = default;
    TFlashStop(const TFlashStop &) = delete;
    TFlashStop &operator=(const TFlashStop &) = delete;

    // The first request wins; later ones change nothing. Calls every
    // listener, on the calling thread; a listener must not block.
    void Request(int signalNumber);
    bool Requested() const { return FSignal.load(std::memory_order_acquire) != 0; }
    // The signal that asked for the stop; 0 while none did.
    int SignalNumber() const { return FSignal.load(std::memory_order_acquire); }

    // listener runs at the request, or at once when it came already.
    [[nodiscard]] TSubscription Subscribe(TListener listener);

private:
    void Unsubscribe(std::uint64_t key);

    std::atomic<int> FSignal{0};
    std::mutex FLock;
    std::map<std::uint64_t, TListener> FListeners;
    std::uint64_t FNextKey = 1;
};

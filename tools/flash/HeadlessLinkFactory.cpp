#include "tools/flash/HeadlessLinkFactory.h"

#include "dialogue/HeadlessLine.h"
#include "serial/SerialDevices.h"
#include "tools/flash/FlashStop.h"

#include <charconv>
#include <memory>

namespace {

// The exchange core's line as the flasher's link: the core does the wait,
// the timeout, the late-answer rule, the answer cut, framing and reception;
// this only passes the calls on.
class THeadlessLink final : public TFlashLink {
public:
    bool Open(const TFlashLinkRequest &request, TFlashLinkOpening &opening)
    {
        if (!FLine.Open(request.Port.Device, request.BaudRate)) {
            opening.Error = FLine.LastError().Error;
            opening.SystemError = FLine.LastError().Errno;
            return false;
        }
        // Low-latency mode, asked for at open, makes an FTDI's timer 1 ms.
        opening.LatencyTimerMs = LatencyTimerMs(SystemDeviceTree(), FLine.Device());
        std::uint16_t address = 0;
        const std::string &text = request.Address;
        (void)std::from_chars(text.data(), text.data() + text.size(), address, 16);
        FLine.SetAddress(address);
        // From the main thread at a stop signal: the wait under way ends
        // at once and nothing more is sent.
        if (request.Stop)
            FStop = request.Stop->Subscribe([this] { FLine.Stop(); });
        if (request.Trace)
            FLine.SetTrace([trace = request.Trace](TLineDirection direction, std::string_view bytes) {
                trace(direction == TLineDirection::Sent, bytes);
            });
        return true;
    }

    TDeviceLine &Line() override { return FDeviceLine; }
    void BeginUpdate() override { FLine.BeginRun(); }
    void EndUpdate() override { FLine.EndRun(); }
    std::uint32_t LateAnswers() const override { return FLine.LateAnswers(); }
    bool LastExchangeUnanswered() const override { return FLine.LastExchangeUnanswered(); }
    void Release() override
    {
        FStop.Reset();
        FLine.Release();
    }
    ~THeadlessLink() override { Release(); }

private:
    class TExchangeLine final : public TDeviceLine {
    public:
        explicit TExchangeLine(THeadlessLine &line) : FLine(line) {}
        std::string Exchange(const std::string &command) override { return FLine.Exchange(command); }
        void SetLineSpeed(std::uint32_t bitsPerSecond) override { FLine.SetLineSpeed(bitsPerSecond); }
        bool PortClosedByHangUp() const override { return FLine.HungUp(); }
        void ClearLog() override {}
        void AppendLog(const std::string &) override {}
        void ProgressClear() override {}
        void ProgressStep() override {}

    private:
        THeadlessLine &FLine;
    };

    THeadlessLine FLine;
    TExchangeLine FDeviceLine{FLine};
    TFlashStop::TSubscription FStop;  // reset before the line goes
};

}  // namespace

TFlashLinkOpening HeadlessLinkFactory(const TFlashLinkRequest &request)
{
    TFlashLinkOpening opening;
    auto link = std::make_unique<THeadlessLink>();
    if (link->Open(request, opening))
        opening.Link = std::move(link);
    return opening;
}

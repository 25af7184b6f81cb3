#include "dialogue/CommandExchange.h"

#include "protocol/AnswerText.h"
#include "protocol/WireFormat.h"

#include <algorithm>

namespace {

constexpr std::size_t AddressLength = 4;
// The answer's data begin at character 6 of the character rendering.
constexpr std::size_t AnswerDataPos = 5;

// An edit holds text up to its first 0x00, and so does the working storage.
std::string_view Held(std::string_view text)
{
    return text.substr(0, text.find('\0'));
}

}  // namespace

TCommandExchange::TCommandExchange(TPacketLine line, TExchangeHost &host) : FLine(line), FHost(host) {}

std::string TCommandExchange::SendCommand(std::string_view command, TAnswerField &answerField, int shownCount)
{
    // Ended however the exchange ends: an exception from the send passes
    // through, and the storage still shows what it holds.
    struct TEnded {
        TExchangeHost &Host;
        ~TEnded() { Host.ExchangeEnded(); }
    };
    FHost.ExchangeBegan();
    const TEnded ended{FHost};
    TAnswerField &shownField = FHost.AnswerFieldDuringExchange(answerField);

    shownField.SetText(AnswerPlaceholder);
    FHost.HexRendering().SetText(HexPlaceholder);
    FHost.CharRendering().SetText(CharPlaceholder);

    // The line passes through an edit on its way: a 0x00 ends it there.
    const std::string_view held = Held(command);
    std::string line = FHost.DeviceAddress().substr(0, AddressLength);
    line += held;

    // The timeout counts from before the write.
    FLateAnswers.RequestSent(held);
    FWaitingAnswer = true;
    FHost.StartAnswerTimer(FAnswerTimeoutMs);
    FHost.SendLine(line);
    while (FWaitingAnswer && FHost.AnswerTimerRunning())
        FHost.WaitForEvents();
    FHost.StopAnswerTimer();
    FLateAnswers.WaitEnded(!FWaitingAnswer);

    const std::string received = FHost.CharRendering().Text();
    std::string answer = AnswerText(received);
    const std::size_t shown = static_cast<std::size_t>(std::max(shownCount, 0));
    shownField.SetText(received.size() > AnswerDataPos
                           ? std::string_view(received).substr(AnswerDataPos, shown)
                           : std::string_view());
    return answer;
}

void TCommandExchange::AnswerNotified(const TAnswerNotice &notice)
{
    // A late answer, another request's, touches neither the storage nor the wait.
    if (!FLateAnswers.AnswerEndsWait(notice.Command))
        return;
    // Handled after the next send, with no answer completed since, the
    // notice belongs to an earlier request: the renderings are the cleared
    // last packet's, empty, as they would be for any stale notification.
    const TAnswerNotice &last = FLine.LastAnswer();
    const bool stale = last.HexText.empty();
    const TAnswerNotice &shown = FLateAnswers.Holds() && !stale ? notice : last;
    FHost.HexRendering().SetText(Held(shown.HexText));
    FHost.CharRendering().SetText(Held(shown.CharText));
    FWaitingAnswer = false;
}

void TCommandExchange::TimerTick()
{
    FHost.StopAnswerTimer();
}

// Later requests of a running update find the port closed and wait their
// time out: nothing reopens it before the next update.
void TCommandExchange::LineLost()
{
    FHost.StopAnswerTimer();
}

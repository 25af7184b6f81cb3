#pragma once
// One request/answer exchange with the device, and the handlers that end its
// wait: the answer notification, the timer tick and the line lost.
//
// SendCommand puts the placeholders into the working storage, sends the
// command line behind the device address, waits for the first of an answer
// that ends the wait (the late-answer rule decides which do) and the answer
// timer (2500 ms, counted from before the write), and cuts the answer text
// from the character rendering: "??" when no answer came.
//
// It is plain C++, written against TExchangeHost; the window and a headless
// line each provide one. The packets are those of the given line.

#include "dialogue/ExchangeHost.h"
#include "dialogue/LateAnswerRule.h"
#include "dialogue/PacketLine.h"

#include <cstdint>
#include <string>
#include <string_view>

class TCommandExchange {
public:
    // The placeholders of the working storage while a request waits.
    static constexpr std::string_view AnswerPlaceholder = "???";
    static constexpr std::string_view HexPlaceholder = "TOD:???";
    static constexpr std::string_view CharPlaceholder = "TOA:???";
    static constexpr int DefaultAnswerTimeoutMs = 2500;

    TCommandExchange(TPacketLine line, TExchangeHost &host);

    // One exchange. answerField shows the first shownCount answer characters
    // ("???" while the request waits). Returns the answer text.
    std::string SendCommand(std::string_view command, TAnswerField &answerField, int shownCount);

    // The answer notification of the receive path for one answer packet,
    // delivered after the chunk that completed it. Unless the packet is a
    // late answer of another request, renderings go into the working
    // storage and the wait ends. While the late-answer rule holds they are
    // the announced packet's own, the one whose letter was judged; otherwise
    // they are those of the line's last answer completed since the send: a
    // packet from another address that came after it never supplies them,
    // and a notification handled after the next send, before any answer to
    // it, gives empty renderings, never an earlier answer's.
    void AnswerNotified(const TAnswerNotice &notice);
    // The answer timer ran out: it stops, and so does the wait.
    void TimerTick();
    // The line hung up: the wait under way ends as at a timeout.
    void LineLost();

    // A request waits for its answer. It stays true after a timeout until
    // the next request sets it again.
    bool WaitingAnswer() const { return FWaitingAnswer; }

    // Which answers end a wait during an update, and how many came late. An
    // update runs between BeginRun and EndRun.
    const TLateAnswerRule &LateAnswers() const { return FLateAnswers; }
    void BeginRun() { FLateAnswers.BeginRun(); }
    void EndRun() { FLateAnswers.EndRun(); }

    int AnswerTimeoutMs() const { return FAnswerTimeoutMs; }
    // Tests shorten it; the program always waits 2500 ms.
    void SetAnswerTimeoutMs(int ms) { FAnswerTimeoutMs = ms; }

    const TPacketLine &Line() const { return FLine; }

private:
    TPacketLine FLine;
    TExchangeHost &FHost;
    TLateAnswerRule FLateAnswers;
    bool FWaitingAnswer = false;
    int FAnswerTimeoutMs = DefaultAnswerTimeoutMs;
};

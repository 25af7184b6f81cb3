#pragma once
// What the command exchange needs from the side it runs on: its working
// storage, the way to the port, and the way to wait.
//
// The window binds its service-area edits and the terminal, and waits by
// processing GUI messages; a headless line keeps the storage in strings,
// writes to its descriptor and waits by blocking on it.

#include <string>
#include <string_view>

// One text of the working storage: an edit of the window, or a string. Texts
// are 8-bit bytes; the exchange hands over text already held up to its first
// 0x00, as an edit holds it.
class TAnswerField {
public:
    virtual ~TAnswerField() = default;
    virtual void SetText(std::string_view text) = 0;
    virtual std::string Text() const = 0;
};

class TExchangeHost {
public:
    virtual ~TExchangeHost() = default;

    // --- working storage ---
    // The hex rendering of the last answer ("TOD:???" while a request waits).
    virtual TAnswerField &HexRendering() = 0;
    // The character rendering of the last answer ("TOA:???" while a request
    // waits); the answer text is cut from what it holds when the wait ends.
    virtual TAnswerField &CharRendering() = 0;
    // The device address text; its first four characters start every command line.
    virtual std::string DeviceAddress() = 0;

    // --- the port ---
    // Sends one command line (address, command, data) the way the line's
    // send operation does. Nothing to a closed or lost port.
    virtual void SendLine(const std::string &commandLine) = 0;

    // --- the wait ---
    // The answer timer: started before each send, stopped when the wait ends;
    // when it runs out the host calls the exchange's TimerTick.
    virtual void StartAnswerTimer(int milliseconds) = 0;
    virtual void StopAnswerTimer() = 0;
    virtual bool AnswerTimerRunning() const = 0;
    // Blocks until something happened that may end the wait (a chunk, an
    // answer, the timer, the line lost), handles it, and returns. It never
    // returns at once with nothing done: no busy waiting.
    virtual void WaitForEvents() = 0;

    // An exchange begins. A host may hold back the texts nobody sees during
    // it (the working storage, the terminal's renderings) and show only their
    // last values, at ExchangeEnded. Exchanges may nest (one started from the
    // wait of another); each has its own ExchangeBegan and ExchangeEnded.
    virtual void ExchangeBegan() {}
    // The field the exchange shows its answer in, for the time of the
    // exchange: the field itself, or one that holds the text back with the
    // working storage and hands it on at ExchangeEnded.
    virtual TAnswerField &AnswerFieldDuringExchange(TAnswerField &field) { return field; }
    // The exchange is over, also when the send threw: from here on every
    // field of the storage shows its final value.
    virtual void ExchangeEnded() {}
};

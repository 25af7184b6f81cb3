#pragma once
// Which answer belongs to the request that waits.
//
// The protocol carries no request identity; an answer only repeats a command
// letter, and not every device repeats the right one. A device that answers
// "j" with 'j' and "I" with 'I' is taken at its word for the rest of that
// update: only an answer with the letter of the request now waiting ends its
// wait. Any other answer (of a request that timed out, a stray copy of one
// already answered) is late: it is counted, and the wait goes on. In every
// other case (outside an update, before "I" is answered, a device that
// repeats other letters) any answer ends the wait it arrives in, whichever
// request it was meant for.
//
// A late answer with the letter of the waiting request (a late "G" during a
// "G") cannot be told from the real one and ends the wait.

#include <cstdint>
#include <string_view>

class TLateAnswerRule {
public:
    // An update starts: the count starts from 0, and the rule holds only
    // once "j" and "I" have been answered with their letters.
    void BeginRun();
    // The update is over; answers end waits again whatever their letter.
    void EndRun();

    // A request goes out and its wait begins; its letter is the first
    // character of the command text ("N" + data, "H05", "j", ...).
    void RequestSent(std::string_view command);
    // An answer with this command byte arrived (bit 7 is not part of the
    // letter). False when it is late: it is counted and must end no wait.
    bool AnswerEndsWait(std::uint8_t commandByte);
    // The wait of the request sent last is over, with an answer or without.
    void WaitEnded(bool answered);

    // Late answers since the start of the last update.
    std::uint32_t LateAnswers() const { return FLateAnswers; }
    // The rule holds in this update (its device repeated 'j' and 'I').
    bool Holds() const { return FInRun && FLettersRepeated; }

private:
    static std::uint8_t Letter(std::uint8_t commandByte);

    bool FInRun = false;
    bool FOpenRepeated = false;      // "j" was answered with 'j'
    bool FLettersRepeated = false;   // ... and "I" with 'I'
    std::uint8_t FWaiting = 0;       // letter of the request sent last
    std::uint8_t FAnswerLetter = 0;  // letter of the answer that ended its wait
    std::uint32_t FLateAnswers = 0;
};

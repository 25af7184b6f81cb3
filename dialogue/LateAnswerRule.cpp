#include "dialogue/LateAnswerRule.h"

namespace {

constexpr std::uint8_t HighBit = 0x80;
constexpr std::uint8_t OpenLetter = 'j';
constexpr std::uint8_t ParametersLetter = 'I';

}  // namespace

std::uint8_t TLateAnswerRule::Letter(std::uint8_t commandByte)
{
    // As the receiver decodes it: a lower-case command comes back with bit 7 set.
    return static_cast<std::uint8_t>(commandByte & ~HighBit);
}

void TLateAnswerRule::BeginRun()
{
    FInRun = true;
    FOpenRepeated = false;
    FLettersRepeated = false;
    FWaiting = 0;
    FAnswerLetter = 0;
    FLateAnswers = 0;
}

void TLateAnswerRule::EndRun()
{
    FInRun = false;
    FLettersRepeated = false;
}

void TLateAnswerRule::RequestSent(std::string_view command)
{
    FWaiting = command.empty() ? 0 : static_cast<std::uint8_t>(command.front());
    FAnswerLetter = 0;
}

bool TLateAnswerRule::AnswerEndsWait(std::uint8_t commandByte)
{
    const std::uint8_t letter = Letter(commandByte);
    if (Holds() && letter != FWaiting) {
        ++FLateAnswers;
        return false;
    }
    FAnswerLetter = letter;
    return true;
}

void TLateAnswerRule::WaitEnded(bool answered)
{
    if (!FInRun || !answered)
        return;
    if (FWaiting == OpenLetter)
        FOpenRepeated = FAnswerLetter == OpenLetter;
    else if (FWaiting == ParametersLetter)
        FLettersRepeated = FOpenRepeated && FAnswerLetter == ParametersLetter;
}

#pragma once
// The answer text of one exchange: what a request's answer says, cut out of
// the answer packet's character rendering (CharText).

#include <string>
#include <string_view>

// The answer text when no answer came in time.
inline constexpr std::string_view NoAnswerText = "??";

// Characters 6 to 21 of a character rendering held up to its first 0x00:
// the answer's data bytes, at most 16 of them. A rendering shorter than six
// characters up to that 0x00 gives an empty text.
std::string AnswerText(std::string_view charText);

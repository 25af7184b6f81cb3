#pragma once
// The update's steps and the error codes of the requests that must succeed,
// written once: the update reports its steps and confirmed blocks by these,
// and the window's log, the flasher's progress, messages, JSON and man page
// take their names, codes and meanings from here.

#include "dialogue/DialogueTexts.h"

#include <array>
#include <cstdint>
#include <string_view>

// The steps of one update, in the order it runs them.
enum class TUpdateStep : std::uint8_t {
    Opening,   // "j", "I" and the first "H05", at the speed the port had
    Identity,  // the information query at 57600 bit/s
    Transfer,  // the "N" blocks with their "L" and "k"
    Closing,   // "m" and the last "H05", back to 9600 bit/s
};

struct TUpdateStepRow {
    TUpdateStep Step;
    std::string_view Name;     // "opening", as the flasher shows it
    std::string_view Meaning;  // what the device is doing meanwhile
};

inline constexpr std::array<TUpdateStepRow, 4> UpdateSteps{{
    {TUpdateStep::Opening, "opening", "the update is opened"},
    {TUpdateStep::Identity, "identity", "the device tells its identity"},
    {TUpdateStep::Transfer, "updating", "the firmware goes over in 16-byte blocks"},
    {TUpdateStep::Closing, "closing", "the update is closed"},
}};

const TUpdateStepRow &UpdateStepRow(TUpdateStep step);
std::string_view UpdateStepName(TUpdateStep step);

// The requests that must succeed; each has an error line of its own.
enum class TUpdateRequest : std::uint8_t {
    None,
    Open,        // "j"
    Parameters,  // "I"
    Block,       // "N"
    Checkpoint,  // "k"
    Close,       // "m"
};

struct TUpdateErrorRow {
    TUpdateRequest Request;
    std::string_view Code;     // "#001"
    std::string_view Letter;   // the request's command letter, "j"
    TUpdateStep Step;          // the step it belongs to
    std::string_view Meaning;  // what the refused request was for
    std::string_view LogLine;  // the status log's line, Windows-1251: "Ошибка : #001"
    std::string_view Check;    // what the operator checks first
};

// "#003" of "Ошибка : #003": the log's error line is the one home of each code.
constexpr std::string_view ErrorCodeOfLine(std::string_view errorLine)
{
    return errorLine.substr(errorLine.rfind('#'));
}

constexpr TUpdateErrorRow ErrorRow(TUpdateRequest request, std::string_view letter, TUpdateStep step,
                                   std::string_view meaning, std::string_view logLine, std::string_view check)
{
    return {request, ErrorCodeOfLine(logLine), letter, step, meaning, logLine, check};
}

// In the order of their codes.
inline constexpr std::array<TUpdateErrorRow, 5> UpdateErrors{{
    ErrorRow(TUpdateRequest::Open, "j", TUpdateStep::Opening, "opening the update", dialogue_text::Error001,
             "power, cable and port; the starting speed and the device address"),
    ErrorRow(TUpdateRequest::Parameters, "I", TUpdateStep::Opening, "the package parameters",
             dialogue_text::Error002, "that the package is meant for this device"),
    ErrorRow(TUpdateRequest::Block, "N", TUpdateStep::Transfer, "a firmware block", dialogue_text::Error003,
             "the cable and adapter at 57600 bit/s; the cause says whether it answered"),
    ErrorRow(TUpdateRequest::Close, "m", TUpdateStep::Closing, "closing the update", dialogue_text::Error004,
             "run the update again; the device has every block"),
    ErrorRow(TUpdateRequest::Checkpoint, "k", TUpdateStep::Transfer, "the checkpoint after every 76th block",
             dialogue_text::Error009,
             "the cable and adapter at 57600 bit/s; the cause says whether it answered"),
}};

// The row of a request that must succeed; nullptr for TUpdateRequest::None.
const TUpdateErrorRow *UpdateErrorRow(TUpdateRequest request);

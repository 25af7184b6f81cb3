#pragma once
// The firmware update sequence: opens the update ("j", "I"), lists the device
// identity at 57600 bit/s, sends the image in 16-byte "N" blocks with an "L"
// after every 65th and a progress step and "k" after every 76th, closes with
// "m" and returns the line to 9600 bit/s.

#include "dialogue/DeviceLine.h"
#include "dialogue/RandomSource.h"
#include "dialogue/UpdateSteps.h"
#include "package/PackageLayout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// The work buffer's bytes the window sends: the image's sent part, 7680 blocks.
inline constexpr std::size_t FirmwareBytesToSend = PackageImageSentSize;
// Each "N" request carries one block of this many bytes.
inline constexpr std::size_t FirmwareBlockSize = 16;
inline constexpr std::uint32_t FirmwareBlockCount = FirmwareBytesToSend / FirmwareBlockSize;

enum class TUpdateResult {
    Completed,  // "Обновление завершено." logged, line back at 9600 bit/s
    Aborted,    // a request that must succeed got another answer than "0"
    Failed,     // something else threw inside the run; no error line
};

struct TUpdateOutcome {
    TUpdateResult Result = TUpdateResult::Failed;
    // The request whose answer ended an aborted run (its row in UpdateErrors).
    TUpdateRequest FailedRequest = TUpdateRequest::None;
    std::uint32_t BlocksSent = 0;             // "N" requests that went out, the failing one included
    std::uint32_t BlocksConfirmed = 0;        // "N" requests the device answered "0"
    TUpdateStep Step = TUpdateStep::Opening;  // the step the run was in when it ended
    std::string FailedAnswer = {};  // what the failed request got instead of "0" ("??": nothing in time)
};

// The sequence between the window's flag changes. bytesToSend are sent in
// order, 16 per block; a last partial block is filled up with 0xFF, the fill
// of the window's work buffer. params are the package's four parameter bytes.
// Nothing escapes: every exception inside ends the run and shows in the outcome.
TUpdateOutcome RunFirmwareUpdate(TDeviceLine &line, std::span<const std::uint8_t> bytesToSend,
                                 const std::array<std::uint8_t, 4> &params, TRandomSource &random);

// The same with a clock-seeded source for the "L" data.
TUpdateOutcome RunFirmwareUpdate(TDeviceLine &line, std::span<const std::uint8_t> bytesToSend,
                                 const std::array<std::uint8_t, 4> &params);

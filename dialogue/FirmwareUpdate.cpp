#include "dialogue/FirmwareUpdate.h"

#include "dialogue/DeviceInfo.h"
#include "dialogue/DialogueTexts.h"
#include "dialogue/UpdateSteps.h"
#include "protocol/HexText.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr std::size_t BlockSize = FirmwareBlockSize;
constexpr std::uint32_t BlocksPerRandomRequest = 65;
constexpr std::uint32_t BlocksPerProgressStep = 76;
constexpr std::size_t RandomCharCount = 16;
constexpr std::uint8_t WorkBufferFill = 0xFF;
constexpr std::uint32_t TransferSpeed = 57600;
constexpr std::uint32_t IdleSpeed = 9600;

// Thrown only by AbortProcess and caught only by the outermost handler.
struct TUpdateAbort {
    TUpdateRequest Request;
    std::string Answer;
};

[[noreturn]] void AbortProcess(TDeviceLine &line, const TUpdateErrorRow &error, std::string answer)
{
    // A pulled cable or a port that never opened is not a refused request:
    // the operator is told before the error line, which stays the last.
    if (line.PortClosedByHangUp())
        line.AppendLog(std::string(dialogue_text::PortClosedDeviceGone));
    else if (const std::string notOpen = line.PortNotOpenLine(); !notOpen.empty())
        line.AppendLog(notOpen);
    line.AppendLog(std::string(error.LogLine));
    throw TUpdateAbort{error.Request, std::move(answer)};
}

// Only the exact answer "0" confirms a request.
void RequireConfirmed(TDeviceLine &line, const std::string &command, TUpdateRequest request)
{
    std::string answer = line.Exchange(command);
    if (answer != "0")
        AbortProcess(line, *UpdateErrorRow(request), std::move(answer));
}

// What the run has reached, for the outcome however it ends.
struct TRunState {
    TUpdateStep Step = TUpdateStep::Opening;
    std::uint32_t BlocksSent = 0;
    std::uint32_t BlocksConfirmed = 0;

    void Enter(TDeviceLine &line, TUpdateStep step)
    {
        Step = step;
        line.StepEntered(step);
    }
};

// "N" and the block's 16 bytes as 32 upper-case hex digits, first byte first.
std::string BlockCommand(std::span<const std::uint8_t> bytes, std::size_t blockIndex)
{
    std::string command = "N";
    command.reserve(1 + 2 * BlockSize);
    const std::size_t first = blockIndex * BlockSize;
    for (std::size_t i = first; i < first + BlockSize; ++i)
        command += ByteToHex(i < bytes.size() ? bytes[i] : WorkBufferFill);
    return command;
}

// "L" and 16 random characters as they are, not as hex. A character of code 0
// ends a command line, so the line is cut there, as the window's edit would.
std::string RandomCommand(TRandomSource &random)
{
    std::string command = "L";
    for (std::size_t i = 0; i < RandomCharCount; ++i)
        command += static_cast<char>(random.NextCharCode());
    return command.substr(0, command.find('\0'));
}

std::string ParametersCommand(const std::array<std::uint8_t, 4> &params)
{
    std::string command = "I";
    for (const std::uint8_t b : params)
        command += ByteToHex(b);
    return command;
}

void RunSequence(TDeviceLine &line, std::span<const std::uint8_t> bytes,
                 const std::array<std::uint8_t, 4> &params, TRandomSource &random, TRunState &state)
{
    line.ProgressClear();
    line.ClearLog();
    line.AppendLog(std::string(dialogue_text::Start));

    state.Enter(line, TUpdateStep::Opening);
    RequireConfirmed(line, "j", TUpdateRequest::Open);
    RequireConfirmed(line, ParametersCommand(params), TUpdateRequest::Parameters);
    line.Exchange("H05");  // announces the speed change; the answer is not examined
    line.SetLineSpeed(TransferSpeed);

    state.Enter(line, TUpdateStep::Identity);
    GetInfoDevice(line);
    line.AppendLog(std::string(dialogue_text::Updating));

    state.Enter(line, TUpdateStep::Transfer);

    const std::size_t blockCount = (bytes.size() + BlockSize - 1) / BlockSize;
    std::uint32_t sinceRandom = 0;
    std::uint32_t sinceProgress = 0;
    for (std::size_t block = 0; block < blockCount; ++block) {
        ++state.BlocksSent;
        RequireConfirmed(line, BlockCommand(bytes, block), TUpdateRequest::Block);
        line.BlockConfirmed(++state.BlocksConfirmed);
        if (++sinceRandom == BlocksPerRandomRequest) {
            sinceRandom = 0;
            line.Exchange(RandomCommand(random));
        }
        if (++sinceProgress == BlocksPerProgressStep) {
            sinceProgress = 0;
            // The step shows before "k" is confirmed.
            line.ProgressStep();
            RequireConfirmed(line, "k", TUpdateRequest::Checkpoint);
        }
    }

    state.Enter(line, TUpdateStep::Closing);
    RequireConfirmed(line, "m", TUpdateRequest::Close);
    line.Exchange("H05");
    line.SetLineSpeed(IdleSpeed);
    line.AppendLog(std::string(dialogue_text::UpdateDone));
}

}  // namespace

TUpdateOutcome RunFirmwareUpdate(TDeviceLine &line, std::span<const std::uint8_t> bytesToSend,
                                 const std::array<std::uint8_t, 4> &params, TRandomSource &random)
{
    TUpdateOutcome outcome;
    TRunState state;
    try {
        RunSequence(line, bytesToSend, params, random, state);
        outcome.Result = TUpdateResult::Completed;
    } catch (const TUpdateAbort &abort) {
        outcome.Result = TUpdateResult::Aborted;
        outcome.FailedRequest = abort.Request;
        outcome.FailedAnswer = abort.Answer;
    } catch (...) {
        // Anything else ends the run as well, silently: no error line.
        outcome.Result = TUpdateResult::Failed;
    }
    outcome.Step = state.Step;
    outcome.BlocksSent = state.BlocksSent;
    outcome.BlocksConfirmed = state.BlocksConfirmed;
    return outcome;
}

TUpdateOutcome RunFirmwareUpdate(TDeviceLine &line, std::span<const std::uint8_t> bytesToSend,
                                 const std::array<std::uint8_t, 4> &params)
{
    try {
        TClockSeededRandom random;
        return RunFirmwareUpdate(line, bytesToSend, params, random);
    } catch (...) {
        return {};
    }
}

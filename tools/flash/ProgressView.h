#pragma once
// The flasher's progress display, from the steps and confirmed blocks each
// device's update reports (TDeviceLine::StepEntered, BlockConfirmed); the
// views draw them:
//   - on a terminal, one line per device, redrawn in place;
//   - otherwise, plain lines at each phase and every 10 %.

#include "dialogue/FirmwareUpdate.h"
#include "dialogue/UpdateSteps.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Where a device stands: before its update, in one of the update's steps
// (named by the update's own table), or at its end.
enum class TFlashPhase {
    Waiting,  // the port is open, nothing sent yet
    Opening,
    Identity,
    Updating,
    Closing,
    Done,
    Failed,
    Stopped,  // by a signal
};

// The phase of a step the update reported.
TFlashPhase PhaseOf(TUpdateStep step);
std::string_view PhaseName(TFlashPhase phase);

struct TDeviceProgress {
    std::string Port;  // as given
    TFlashPhase Phase = TFlashPhase::Waiting;
    std::uint32_t Blocks = 0;  // blocks the device confirmed, as the update counts them
    std::uint32_t TotalBlocks = FirmwareBlockCount;
    double Seconds = 0;  // since the update started
};

// "/dev/ttyUSB0  updating  37%  2842/7680 blocks  2730 B/s  0:28 left"
std::string ProgressLine(const TDeviceProgress &progress);

// Whether fd is a terminal, and its width: the columns, or 0 when fd is no
// terminal (plain lines then) or tells no width (redraw without cutting).
struct TTerminalInfo {
    bool IsTerminal = false;
    std::size_t Columns = 0;
};
TTerminalInfo TerminalInfoOf(int fd);

// For a terminal: moves up over the linesDrawnBefore lines of the previous
// drawing and rewrites one line per device, each cut to columns (0: no cut)
// so that none wraps. The cursor ends below the block.
std::string RedrawProgress(std::span<const TDeviceProgress> devices, std::size_t linesDrawnBefore,
                           std::size_t columns);

// For a file or a pipe: a line when a device enters a phase and when it
// passes each 10 %.
class TPlainProgress {
public:
    // The lines this state of the device calls for; none when nothing new.
    std::vector<std::string> Update(const TDeviceProgress &progress);

private:
    bool FStarted = false;
    TFlashPhase FPhase = TFlashPhase::Waiting;
    std::uint32_t FTenths = 0;  // tens of percent already told
};

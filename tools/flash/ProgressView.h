#pragma once
// The flasher's progress display. A tracker follows one device's update from
// the exchanges it makes (request and answer text, as the update core sees
// them); the views draw what the trackers know:
//   - on a terminal, one line per device, redrawn in place;
//   - otherwise, plain lines at each phase and every 10 %.

#include "dialogue/FirmwareUpdate.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class TFlashPhase {
    Waiting,   // the port is open, nothing sent yet
    Opening,   // "j", "I", the first "H05"
    Identity,  // "G07", "G01".."G06"
    Updating,  // the blocks, with their "L" and "k"
    Closing,   // "m", the last "H05"
    Done,
    Failed,
    Stopped,  // by a signal
};

std::string_view PhaseName(TFlashPhase phase);

struct TDeviceProgress {
    std::string Port;  // as given
    TFlashPhase Phase = TFlashPhase::Waiting;
    std::uint32_t Blocks = 0;  // blocks the device confirmed
    std::uint32_t TotalBlocks = FirmwareBlockCount;
    double Seconds = 0;  // since the update started
};

// Follows the exchanges of one update. A block counts when its "N" is
// answered "0", the only answer the update takes for a confirmation.
class TProgressTracker {
public:
    void OnExchange(std::string_view command, std::string_view answer);
    // The end of the run, from the update's outcome.
    void Finish(TFlashPhase phase) { FPhase = phase; }

    TFlashPhase Phase() const { return FPhase; }
    std::uint32_t BlocksConfirmed() const { return FBlocks; }

private:
    TFlashPhase FPhase = TFlashPhase::Waiting;
    std::uint32_t FBlocks = 0;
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

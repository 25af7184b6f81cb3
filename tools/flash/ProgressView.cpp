/*
 * Turns a device's phase, block counts and seconds into text for two displays. ProgressLine builds
 * the full line, and RedrawProgress puts one such line per device over the previous drawing by
 * means of escape sequences, keeping no state: the caller passes in how many lines it drew last.
 * TPlainProgress does remember what it has told, so repeated updates add lines only for a new
 * phase or a higher ten percent.
 */
#include "tools/flash/ProgressView.h"

#include "cli/DisplayText.h"
#include "cli/Utf8Scan.h"

#include <cmath>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr auto BytesPerBlock = static_cast<std::uint32_t>(FirmwareBlockSize);

std::uint32_t Percent(const TDeviceProgress &progress)
{
    if (progress.TotalBlocks == 0)
        return 0;
    // Multiplied in 64 bits, so that the product with 100 cannot overflow. The division rounds
    // down: 7679 of 7680 blocks is still 99 %, and 100 % appears only with the last block.
    return static_cast<std::uint32_t>(std::uint64_t{progress.Blocks} * 100 / progress.TotalBlocks);
}

std::string Minutes(double seconds)
{
    const auto whole = static_cast<long long>(std::llround(seconds));
    char text[32];
    // 125.4 seconds round to 125 and print as "2:05". Hours are not split off, so one hour reads
    // "60:00".
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

// Firmware bytes per second so far and the time the rest will take at that rate.
std::string RateAndTimeLeft(const TDeviceProgress &progress)
{
    // Guards both divisions below. The negated comparison also catches a NaN, which a test for <=
    // 0 would let through.
    if (progress.Blocks == 0 || !(progress.Seconds > 0))
        return "-- B/s  --:-- left";
    // 100 blocks in 5 seconds make 0.05 seconds per block, so 200 blocks still to go give "0:10
    // left".
    const double perBlock = progress.Seconds / progress.Blocks;
    const double rate = BytesPerBlock / perBlock;
    const std::uint32_t left =
        progress.TotalBlocks > progress.Blocks ? progress.TotalBlocks - progress.Blocks : 0;
    return std::to_string(static_cast<long long>(std::llround(rate))) + " B/s  " + Minutes(left * perBlock)
           + " left";
}

// Cut to at most columns characters, never inside a UTF-8 sequence.
std::string CutToColumns(const std::string &line, std::size_t columns)
{
    if (columns == 0)
        return line;
    std::size_t position = 0;
    // Counts whole sequences as ScanUtf8 measures them, so a character of several bytes takes one
    // column. A line shorter than the limit comes back unchanged.
    for (std::size_t shown = 0; position < line.size() && shown < columns; ++shown)
        position += ScanUtf8(line, position).Length;
    return line.substr(0, position);
}

}  // namespace

TFlashPhase PhaseOf(TUpdateStep step)
{
    switch (step) {
    case TUpdateStep::Opening: return TFlashPhase::Opening;
    case TUpdateStep::Identity: return TFlashPhase::Identity;
    case TUpdateStep::Transfer: return TFlashPhase::Updating;
    case TUpdateStep::Closing: return TFlashPhase::Closing;
    }
    return TFlashPhase::Opening;
}

std::string_view PhaseName(TFlashPhase phase)
{
    switch (phase) {
    case TFlashPhase::Waiting: return "waiting";
    case TFlashPhase::Opening: return UpdateStepName(TUpdateStep::Opening);
    case TFlashPhase::Identity: return UpdateStepName(TUpdateStep::Identity);
    case TFlashPhase::Updating: return UpdateStepName(TUpdateStep::Transfer);
    case TFlashPhase::Closing: return UpdateStepName(TUpdateStep::Closing);
    case TFlashPhase::Done: return "done";
    case TFlashPhase::Failed: return "failed";
    case TFlashPhase::Stopped: return "stopped";
    }
    return "waiting";
}

std::string ProgressLine(const TDeviceProgress &progress)
{
    std::string line = EscapeForDisplay(progress.Port) + "  " + std::string(PhaseName(progress.Phase));
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "  %3u%%  %u/%u blocks  ", Percent(progress), progress.Blocks,
                  progress.TotalBlocks);
    return line + numbers + RateAndTimeLeft(progress);
}

TTerminalInfo TerminalInfoOf(int fd)
{
    TTerminalInfo info;
    info.IsTerminal = ::isatty(fd) == 1;
    winsize size{};
    if (info.IsTerminal && ::ioctl(fd, TIOCGWINSZ, &size) == 0)
        info.Columns = size.ws_col;
    return info;
}

std::string RedrawProgress(std::span<const TDeviceProgress> devices, std::size_t linesDrawnBefore,
                           std::size_t columns)
{
    std::string out;
    // Left out at zero, since terminals take a count of 0 as 1 and the first drawing would
    // overwrite the line above it.
    if (linesDrawnBefore > 0)
        out += "\x1B[" + std::to_string(linesDrawnBefore) + "A";
    for (const TDeviceProgress &device : devices) {
        // Column 0, the old line erased, the new one, and on to the next line.
        out += "\r\x1B[2K";
        // At 80 columns the line is cut to 79 characters. A line that wrapped would take two rows,
        // and the next move up, which counts lines, would stop short.
        out += CutToColumns(ProgressLine(device), columns > 0 ? columns - 1 : 0);
        out += '\n';
    }
    return out;
}

std::vector<std::string> TPlainProgress::Update(const TDeviceProgress &progress)
{
    std::vector<std::string> lines;
    const std::string port = EscapeForDisplay(progress.Port);
    if (!FStarted) {
        // The first call tells the phase whatever it is and stores it, so the comparison at the
        // end does not tell it a second time.
        FStarted = true;
        FPhase = progress.Phase;
        lines.push_back(port + ": " + std::string(PhaseName(progress.Phase)));
    }
    // The blocks came before the step that follows them: the update enters
    // "closing" with its last block confirmed, so the 100 % line comes first.
    const std::uint32_t tenths = Percent(progress) / 10;
    // Going from 8 % to 37 % takes the tenths from 0 to 3: one line says 30 %, beside the exact
    // block counts. A count that falls back prints nothing.
    if (tenths > FTenths) {
        // A jump over several tens tells only where it landed.
        FTenths = tenths;
        char text[64];
        std::snprintf(text, sizeof text, ": %u%%  %u/%u blocks", tenths * 10, progress.Blocks,
                      progress.TotalBlocks);
        lines.push_back(port + text);
    }
    if (progress.Phase != FPhase) {
        FPhase = progress.Phase;
        lines.push_back(port + ": " + std::string(PhaseName(progress.Phase)));
    }
    return lines;
}

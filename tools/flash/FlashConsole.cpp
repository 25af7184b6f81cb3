#include "tools/flash/FlashConsole.h"

TFlashConsole::TFlashConsole(const TConsoleSetup &setup, const std::vector<std::string> &ports)
    : FSetup(setup), FRedraws(!setup.Quiet && setup.Terminal.IsTerminal), FPlain(ports.size())
{
    for (const std::string &port : ports) {
        TDeviceProgress progress;
        progress.Port = port;
        FDevices.push_back(progress);
    }
}

void TFlashConsole::LogLine(const std::string &line)
{
    if (FSetup.Quiet)
        return;
    const std::lock_guard lock(FLock);
    PrintAbove(FSetup.Human, line);
}

void TFlashConsole::Error(const std::string &line)
{
    const std::lock_guard lock(FLock);
    PrintAbove(FSetup.Errors, line);
}

void TFlashConsole::Summary(const std::string &line)
{
    const std::lock_guard lock(FLock);
    PrintAbove(FSetup.Human, line);
}

void TFlashConsole::Progress(std::size_t index, const TDeviceProgress &progress)
{
    if (FSetup.Quiet || index >= FDevices.size())
        return;
    const std::lock_guard lock(FLock);
    if (FFinished)
        return;
    FDevices[index] = progress;
    if (FRedraws) {
        FChanged = true;
        return;
    }
    for (const std::string &line : FPlain[index].Update(progress))
        std::fprintf(FSetup.Human, "%s\n", line.c_str());
    std::fflush(FSetup.Human);
}

void TFlashConsole::Redraw()
{
    const std::lock_guard lock(FLock);
    if (FRedraws && !FFinished && (FChanged || FLinesDrawn == 0))
        DrawLocked();
}

void TFlashConsole::Finish()
{
    const std::lock_guard lock(FLock);
    if (FRedraws && !FFinished)
        DrawLocked();
    FFinished = true;
}

void TFlashConsole::PrintAbove(std::FILE *stream, const std::string &line)
{
    if (!Drawn() || FFinished) {
        std::fflush(FSetup.Human);
        std::fprintf(stream, "%s\n", line.c_str());
        std::fflush(stream);
        return;
    }
    // Up to the block's first line, the line in its place, the block below it.
    std::fprintf(FSetup.Human, "\x1B[%zuA\r\x1B[2K", FLinesDrawn);
    std::fflush(FSetup.Human);
    std::fprintf(stream, "%s\n", line.c_str());
    std::fflush(stream);
    FLinesDrawn = 0;
    DrawLocked();
}

void TFlashConsole::DrawLocked()
{
    const std::string text = RedrawProgress(FDevices, FLinesDrawn, FSetup.Terminal.Columns);
    std::fwrite(text.data(), 1, text.size(), FSetup.Human);
    std::fflush(FSetup.Human);
    FLinesDrawn = FDevices.size();
    FChanged = false;
}

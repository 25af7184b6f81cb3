#include "tools/flash/FlashConsole.h"

TFlashConsole::TFlashConsole(const TConsoleSetup &setup, const std::vector<std::string> &ports)
    : FSetup(setup), FRedraws(!setup.Quiet && setup.Terminal.IsTerminal), FPlain(ports.size())
{
    if (!FSetup.Writer)
        FSetup.Writer = &FOwnWriter;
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

void TFlashConsole::Trace(const std::string &line)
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
        Write(FSetup.Human, line + "\n");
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
        Write(stream, line + "\n");
        return;
    }
    // Up to the block's first line, the line in its place, the block below it.
    Write(FSetup.Human, "\x1B[" + std::to_string(FLinesDrawn) + "A\r\x1B[2K");
    Write(stream, line + "\n");
    FLinesDrawn = 0;
    DrawLocked();
}

void TFlashConsole::DrawLocked()
{
    const std::string text = RedrawProgress(FDevices, FLinesDrawn, FSetup.Terminal.Columns);
    Write(FSetup.Human, text);
    FLinesDrawn = FDevices.size();
    FChanged = false;
}

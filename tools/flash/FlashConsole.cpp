#include "tools/flash/FlashConsole.h"

TConsoleSetup FlashConsoleSetup(const TFlashOptions &options, std::FILE *out, std::FILE *err,
                                TStreamWriter &writer)
{
    TConsoleSetup setup;
    setup.Human = options.Json ? err : out;
    setup.Errors = err;
    setup.Quiet = options.Quiet;
    // Asked of the stream just chosen, so with JSON on stdout it is the error stream that decides
    // about redrawing.
    setup.Terminal = TerminalInfoOf(::fileno(setup.Human));
    setup.Writer = &writer;
    return setup;
}

TFlashConsole::TFlashConsole(const TConsoleSetup &setup, const std::vector<std::string> &ports)
    : FSetup(setup),
      FRedraws(!setup.Quiet && setup.Terminal.IsTerminal),
      FPlain(ports.size()),
      FShown(ports.size(), true)
{
    if (!FSetup.Writer)
        FSetup.Writer = &FOwnWriter;
    for (const std::string &port : ports) {
        TDeviceProgress progress;
        progress.Port = port;
        FDevices.push_back(progress);
    }
}

// The three vectors grow together and RetireDevice only hides an entry, so an index stays valid
// for the console's life.
std::size_t TFlashConsole::AddDevice(const std::string &port)
{
    const std::lock_guard lock(FLock);
    TDeviceProgress progress;
    progress.Port = port;
    FDevices.push_back(progress);
    FPlain.emplace_back();
    FShown.push_back(true);
    FChanged = true;
    return FDevices.size() - 1;
}

void TFlashConsole::RetireDevice(std::size_t index, const std::string &summary)
{
    const std::lock_guard lock(FLock);
    if (index < FShown.size() && FShown[index]) {
        FShown[index] = false;
        FChanged = true;
    }
    // The block drawn below the line is one shorter: together they cover
    // the lines the block held before.
    PrintAbove(FSetup.Human, summary);
}

void TFlashConsole::LogLine(const std::string &line)
{
    // Read without the lock, as FSetup does not change after the constructor.
    if (FSetup.Quiet)
        return;
    const std::lock_guard lock(FLock);
    PrintAbove(FSetup.Human, line);
}

void TFlashConsole::Error(const std::string &line)
{
    const std::lock_guard lock(FLock);
    PrintAbove(FSetup.Errors, line, TLinePriority::Error);
}

void TFlashConsole::Notice(const std::string &line)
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
    if (FSetup.Quiet)
        return;
    const std::lock_guard lock(FLock);
    if (FFinished || index >= FDevices.size())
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
    // With no lines drawn yet, the block is drawn even if nothing changed.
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

void TFlashConsole::PrintAbove(std::FILE *stream, const std::string &line, TLinePriority priority)
{
    if (!Drawn() || FFinished) {
        Write(stream, line + "\n", priority);
        return;
    }
    // Up to the block's first line, the line in its place, the block below it.
    Write(FSetup.Human, "\x1B[" + std::to_string(FLinesDrawn) + "A\r\x1B[2K");
    Write(stream, line + "\n", priority);
    FLinesDrawn = 0;
    DrawLocked();
}

// Expects FLock to be held; std::mutex is not recursive, so locking here would hang.
void TFlashConsole::DrawLocked()
{
    std::vector<TDeviceProgress> shown;
    for (std::size_t i = 0; i < FDevices.size(); ++i)
        if (FShown[i])
            shown.push_back(FDevices[i]);
    // A block that shrank without a line above it leaves its old last lines.
    std::string text = RedrawProgress(shown, FLinesDrawn, FSetup.Terminal.Columns);
    if (shown.size() < FLinesDrawn)
        text += "\x1B[J";
    Write(FSetup.Human, text);
    FLinesDrawn = shown.size();
    FChanged = false;
}

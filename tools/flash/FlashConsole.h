#pragma once
// What the flasher prints while devices run, from any of their threads: log
// lines, errors and progress. On a terminal the progress is one line per
// device, redrawn in place below everything else printed; otherwise the
// progress is plain lines at each phase and every 10 %.

#include "tools/flash/FlashOptions.h"
#include "tools/flash/ProgressView.h"
#include "tools/flash/StreamWriter.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

struct TConsoleSetup {
    std::FILE *Human = stdout;        // log lines, progress and the summary
    std::FILE *Errors = stderr;       // what went wrong
    bool Quiet = false;               // errors and the summary only
    TTerminalInfo Terminal;           // of Human: redraw in place or plain lines
    TStreamWriter *Writer = nullptr;  // notes the failed writes; the console's own when none
};

// With --json, stdout carries the JSON alone and the rest goes to stderr.
TConsoleSetup FlashConsoleSetup(const TFlashOptions &options, std::FILE *out, std::FILE *err,
                                TStreamWriter &writer);

class TFlashConsole {
public:
    // One progress line per port, in the order given.
    TFlashConsole(const TConsoleSetup &setup, const std::vector<std::string> &ports);

    // A flashing station's devices come and go: a progress line for one
    // more device, and its index for Progress.
    std::size_t AddDevice(const std::string &port);
    // The device's line leaves the progress block and its summary line takes
    // its place above it.
    void RetireDevice(std::size_t index, const std::string &summary);

    // A device's log line, unless quiet.
    void LogLine(const std::string &line);
    // A line on the error stream, always.
    void Error(const std::string &line);
    // A line on the error stream, always, that tells of no error (a stop
    // that was asked for).
    void Notice(const std::string &line);
    // A line of --trace, on the error stream, also when quiet.
    void Trace(const std::string &line);
    // A line of the summary, always, on the human stream.
    void Summary(const std::string &line);

    // Where device number index stands now. Plain lines are printed at once;
    // on a terminal the state waits for the next Redraw.
    void Progress(std::size_t index, const TDeviceProgress &progress);
    // On a terminal: draws the progress block again when something changed.
    void Redraw();
    // Draws the progress block a last time; progress ends there.
    void Finish();

    // Whether a timer should call Redraw.
    bool Redraws() const { return FRedraws; }

private:
    bool Drawn() const { return FRedraws && FLinesDrawn > 0; }
    // Prints a line above the progress block and draws the block below it.
    void PrintAbove(std::FILE *stream, const std::string &line, TLinePriority priority = TLinePriority::Info);
    void DrawLocked();

    void Write(std::FILE *stream, std::string_view text, TLinePriority priority = TLinePriority::Info)
    {
        (void)FSetup.Writer->Write(stream, text, priority);
    }

    std::mutex FLock;
    TStreamWriter FOwnWriter;
    TConsoleSetup FSetup;
    bool FRedraws = false;
    bool FChanged = false;
    bool FFinished = false;
    std::size_t FLinesDrawn = 0;
    std::vector<TDeviceProgress> FDevices;
    std::vector<TPlainProgress> FPlain;
    std::vector<bool> FShown;  // the device's line is in the progress block
};

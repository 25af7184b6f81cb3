#include "dialogue/HeadlessLine.h"

#include "protocol/HexText.h"

#include <cerrno>

THeadlessLine::THeadlessLine()
    : FExchange(FRecords.Line(), *this),
      FWake(WakeCreate()),
      FWakeErrno(FWake < 0 ? errno : 0),
      FChunk(DeviceChunkSize)
{
}

THeadlessLine::~THeadlessLine()
{
    Release();
    WakeDestroy(FWake);
}

void THeadlessLine::Record(TPortError error, int systemError)
{
    if (error != TPortError::None)
        FLastError = {error, systemError};
}

bool THeadlessLine::Open(const std::string &device, std::uint32_t bitsPerSecond)
{
    Release();
    FHungUp = false;
    if (FWake < 0) {
        FLastError = {TPortError::Other, FWakeErrno};  // Stop could not end a wait
        return false;
    }
    TOpenedLine line;
    const TPortError opened = OpenDeviceLine(device, bitsPerSecond, line);
    FDevice = line.Device;
    if (opened != TPortError::None) {
        FLastError = line.Failure;
        return false;
    }
    FHandle = line.Handle;
    FLowLatency = line.LowLatency;
    FFoundAtOpen = line.FoundAtOpen;
    FConfig = line.Settings;
    FLastError = line.Failure;
    return true;
}

void THeadlessLine::Release()
{
    if (FHandle <= 0)
        return;
    PortRelease(FHandle, FFoundAtOpen);
    FFoundAtOpen = TSavedLine{};
    FHandle = -1;
}

void THeadlessLine::SetAddress(std::uint16_t address)
{
    FAddress = WordToHex(address);
}

void THeadlessLine::SetLineSpeed(std::uint32_t bitsPerSecond)
{
    if (IsOpen())
        ApplyDeviceSpeed(FHandle, bitsPerSecond, FConfig, FLastError);
}

std::string THeadlessLine::Exchange(const std::string &command)
{
    if (FStopped.load())
        throw TLineStopped();
    std::string answer = FExchange.SendCommand(command, FAnswerShown, 1);
    if (FStopped.load())
        throw TLineStopped();
    return answer;
}

void THeadlessLine::Stop()
{
    FStopped.store(true);
    WakeSignal(FWake);
}

// The terminal's send: the last packet emptied, the request framed in this
// line's send record and handed to the driver.
void THeadlessLine::SendLine(const std::string &commandLine)
{
    TPacketLine line = FRecords.Line();
    line.ClearLastPacket();
    if (commandLine.empty() || !IsOpen() || FHungUp || FStopped.load())
        return;
    const std::string frame = line.FramedRequest(commandLine, FCommutator);
    std::size_t written = 0;
    (void)WriteDeviceLine(FHandle, frame.data(), frame.size(), written, FLastError);
    if (FTrace && written > 0)
        FTrace(TLineDirection::Sent, std::string_view(frame).substr(0, written));
}

void THeadlessLine::StartAnswerTimer(int milliseconds)
{
    FDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    FTimerRunning = true;
}

// One round of the wait: blocks on the port and the stop wake-up until the
// deadline, then handles what ended the block. A lost line is not watched
// any more (it would report its hang-up again at once), so its waits run to
// the deadline.
void THeadlessLine::WaitForEvents()
{
    // Also on a line that never falls silent, the timer runs out in time.
    if (std::chrono::steady_clock::now() >= FDeadline) {
        FExchange.TimerTick();
        return;
    }
    const bool watchLine = IsOpen() && !FHungUp;
    const TLineWait wait = PortWaitLineUntil(watchLine ? FHandle : -1, FWake, FDeadline);
    if (wait.Error != TPortError::None) {
        // The wait itself failed; nothing would end the next one either.
        Record(wait.Error, 0);
        LineLost();
        return;
    }
    if (wait.Woken && FStopped.load()) {
        StopAnswerTimer();
        return;
    }
    if (wait.TimedOut) {
        FExchange.TimerTick();
        return;
    }
    if (wait.Readable || wait.HungUp)
        ReadChunk(wait.HungUp);
}

void THeadlessLine::ReadChunk(bool hungUp)
{
    std::size_t got = 0;
    errno = 0;
    const TPortError error = PortRead(FHandle, FChunk.data(), FChunk.size(), got);
    if (error != TPortError::None && error != TPortError::WouldBlock) {
        Record(error, errno);
        LineLost();
        return;
    }
    if (got == 0) {
        if (hungUp)
            LineLost();
        return;
    }
    if (FTrace)
        FTrace(TLineDirection::Received,
               std::string_view(reinterpret_cast<const char *>(FChunk.data()), got));
    // The receive path of the window's terminal, and its answers delivered
    // as the window delivers them: after the chunk, in order.
    const TChunkReceipt receipt =
        FRecords.Line().ReceiveChunk(FChunk.data(), static_cast<std::uint32_t>(got));
    for (const TAnswerNotice &answer : receipt.Answers)
        FExchange.AnswerNotified(answer);
}

void THeadlessLine::LineLost()
{
    if (FHungUp)
        return;
    FHungUp = true;
    FExchange.LineLost();
}

// The serial port component: open and close, line settings, writes and the
// configuration dialog. Reception is the receive thread's (CommThread.cpp).

#include "serial/Ucomm.h"

#include "serial/CommThread.h"
#include "serial/LineOpen.h"

#include <cerrno>
#include <chrono>

namespace {

// Reading the speed looks only at 110 .. 256000; the entries behind them are
// not matched.
constexpr std::size_t MatchedSpeeds = 15;

}  // namespace

TnrComm::TnrComm(QObject *owner)
    : QObject(owner), FThread(std::make_unique<TCommThread>()), FTree(&SystemDeviceTree())
{
    FActive = false;
    FThread->Prepare();
    FThread->FOnHangUp = [this] { LineHungUp(); };
    // It parks at once and does nothing until the first successful open.
    FThread->start(QThread::NormalPriority);
}

TnrComm::~TnrComm()
{
    FThread->Stop();
    FThread.reset();
    CloseDeviceLine(FHandle, FFoundAtOpen);
}

bool TnrComm::Active() const
{
    return FActive;
}

void TnrComm::SetActive(bool value)
{
    if (value)
        Open();
    else
        Close();
}

void TnrComm::Open()
{
    // The thread must leave the old handle alone before it is closed.
    FThread->Park();
    // Cleared before the open, so a failed open clears them too.
    FThread->FTotalRecived = 0;
    FThread->FHandedTotal = 0;
    TotalSended = 0;
    CloseDeviceLine(FHandle, FFoundAtOpen);
    FFoundAtOpen = TSavedLine{};
    FHandle = 0;
    FLowLatency = false;

    // On failure FActive and the thread stay as they were.
    if (!FThread->Ready()) {
        FLastError = {TPortError::Other, 0};  // the receive thread has no wake-up
        FHandle = -1;
        return;
    }
    TOpenedLine line;
    const TPortError opened = OpenDeviceLine(PortName(FComPort), BaudRateTable[FBaudRate], line, *FTree);
    FOpenedDevice = line.Device;
    if (opened != TPortError::None) {
        FLastError = line.Failure;
        FHandle = -1;
        if (FOpenedDevice != FHungUpDevice)
            FHungUp = false;
        return;
    }
    FHandle = line.Handle;
    FFoundAtOpen = line.FoundAtOpen;
    FLowLatency = line.LowLatency;
    FConfig = line.Settings;
    FLastError = line.Failure;
    FHungUp = false;

    FThread->Resume(FHandle);
    if (FOnActive)
        FOnActive(this);
    FActive = true;
}

void TnrComm::Close()
{
    FThread->Park();
    // The line goes back as it was found at open, for whoever opens it next.
    CloseDeviceLine(FHandle, FFoundAtOpen);
    FFoundAtOpen = TSavedLine{};
    FHandle = 0;
    FActive = false;
}

// The device went away: the port closes as on a close, and the owner hears of it.
void TnrComm::LineHungUp()
{
    if (!FActive)
        return;
    Close();
    FHungUp = true;
    FHungUpDevice = FOpenedDevice;
    if (FOnHangUp)
        FOnHangUp(this);
}

void TnrComm::Release()
{
    FThread->Park();
    PortRelease(FHandle, FFoundAtOpen);
    FFoundAtOpen = TSavedLine{};
    FHandle = 0;
    FActive = false;
}

void TnrComm::SetDeviceTree(const TDeviceTree *tree)
{
    FTree = tree ? tree : &SystemDeviceTree();
}

TBaudRate TnrComm::BaudRate() const
{
    TLineSettings present = FConfig;
    if (HandleValid())
        (void)PortReadLineSettings(FHandle, present);
    for (std::size_t index = 0; index < MatchedSpeeds; ++index)
        if (BaudRateTable[index] == present.BaudRate)
            return static_cast<TBaudRate>(index);
    return cbr56000;
}

void TnrComm::SetBaudRate(TBaudRate value)
{
    if (value >= BaudRateTable.size())
        return;
    // On a closed port only the index is kept, for the next open.
    ApplyDeviceSpeed(HandleValid() ? FHandle : 0, BaudRateTable[value], FConfig, FLastError);
    FBaudRate = value;
}

TComPort TnrComm::ComPort() const
{
    return FComPort;
}

void TnrComm::SetComPort(TComPort value)
{
    if (value > cpCOM4)
        return;
    if (value != FComPort)
        FHungUp = false;  // the hang-up was the other name's line
    FComPort = value;
}

TOnRecived TnrComm::OnRecived() const
{
    return FThread->FOnRecived;
}

void TnrComm::SetOnRecived(TOnRecived handler)
{
    FThread->FOnRecived = std::move(handler);
}

TNotifyEvent TnrComm::OnActive() const
{
    return FOnActive;
}

void TnrComm::SetOnActive(TNotifyEvent handler)
{
    FOnActive = std::move(handler);
}

TNotifyEvent TnrComm::OnHangUp() const
{
    return FOnHangUp;
}

void TnrComm::SetOnHangUp(TNotifyEvent handler)
{
    FOnHangUp = std::move(handler);
}

int TnrComm::Handle() const
{
    return FHandle;
}

void TnrComm::Write(const void *Buffer, std::int32_t Count)
{
    if (!FActive || !HandleValid() || Buffer == nullptr || Count <= 0)
        return;
    // The caller reuses its buffer at once: every byte goes to the driver here.
    std::size_t written = 0;
    (void)WriteDeviceLine(FHandle, Buffer, static_cast<std::size_t>(Count), written, FLastError);
    TotalSended += static_cast<std::uint32_t>(written);
}

bool TnrComm::RaiseRts()
{
    if (!HandleValid())
        return false;
    errno = 0;
    if (::RaiseRts(FHandle))
        return true;
    const int error = errno;
    FLastError = {error != 0 ? PortErrorFromErrno(error) : TPortError::Other, error};
    return false;
}

void TnrComm::ShowConfigDialog()
{
    if (HandleValid())
        (void)RecordFailure(FLastError, [&] { return PortReadLineSettings(FHandle, FConfig); });

    TLineSettings edited = FConfig;
    if (FConfigEditor && FConfigEditor(PortName(FComPort), edited))
        FConfig = edited;
    // Also after Cancel: the settings go back as they were read.
    if (HandleValid())
        (void)RecordFailure(FLastError, [&] { return PortApplyLineSettings(FHandle, FConfig); });
}

void TnrComm::SetConfigEditor(TConfigEditor editor)
{
    FConfigEditor = std::move(editor);
}

TPortFailure TnrComm::LastError() const
{
    return FLastError;
}

void TnrComm::ClearError()
{
    FLastError = {};
}

std::uint32_t TnrComm::TotalRecived() const
{
    return FThread->FHandedTotal;
}

std::string TnrComm::PortName(TComPort port)
{
    return "COM" + std::to_string(static_cast<unsigned>(port) + 1);
}

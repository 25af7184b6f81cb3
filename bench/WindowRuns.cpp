/*
 * Drives the program's real main window through a firmware update and measures what it costs.
 * MeasureWindowsRun starts a simulator, points COM1 at it, has MeasureUpdateThroughWindows do the
 * timed update and then checks the simulator's own report. The functions work on the global
 * FormMain, which must exist before they are called; the timeout measurement also uses whatever
 * port is open at that moment.
 */
#include "bench/WindowRuns.h"

#include "app/StatusLog.h"
#include "app/UMain.h"
#include "bench/DeviceExchangeTimes.h"
#include "bench/ProcessUsage.h"
#include "dialogue/FirmwareUpdate.h"
#include "package/PackageLayout.h"
#include "protocol/Cp1251.h"
#include "serial/UIO.h"
#include "sim/harness/SimulatorProcess.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace {

constexpr const char *UpdateCompleted = "Обновление завершено.";

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

void OpenCom1On(const TSimulatorProcess &simulator)
{
    // COM1 is the simulator's slave; the port change reads the name anew.
    setenv("KORVANA_COM1", QFile::encodeName(simulator.SlavePath()).constData(), 1);
    FormMain->cbSelectPortChange();
    if (!FormIO || !FormIO->Comm || !FormIO->Comm->Active())
        throw std::runtime_error("COM1 did not open on " + simulator.SlavePath().toStdString());
}

TExchangeFigures MeasureWindowsRun(const QString &packagePath, const QStringList &simulatorArguments,
                                   TTimedLine::TCpuPerExchange cpu)
{
    TSimulatorProcess simulator;
    if (!simulator.Start(simulatorArguments))
        throw std::runtime_error("korvana-sim did not start: " + simulator.ErrorText().toStdString());
    OpenCom1On(simulator);
    TExchangeFigures figures = MeasureUpdateThroughWindows(packagePath, cpu);
    const auto report = simulator.Stop();
    // The window's success message is not enough: the device side must have counted one block for
    // every 16 bytes of the image, in order. An image of 1024 bytes would need 64 blocks.
    if (!report || report->Blocks != static_cast<int>(FirmwareBytesToSend / 16) || !report->BlocksInOrder)
        throw std::runtime_error("the simulator did not receive the whole image from the windows");
    // These times come from the simulator's side, beside those the timed line took on the
    // program's side.
    figures.DeviceExchangeMs = ExchangeTimesMs(*report);
    return figures;
}

TExchangeFigures MeasureUpdateThroughWindows(const QString &packagePath, TTimedLine::TCpuPerExchange cpu)
{
    TFormMain &window = *FormMain;
    // The steps build on one another: the checksum is calculated over the loaded buffer and
    // verified before the buffer is decoded, and a failure stops the run before anything is sent.
    if (!window.ProcLoadFileToBuffer(packagePath))
        throw std::runtime_error("the package could not be loaded");
    window.ProcCalcCheckSummInBuffer(PackageChecksumCount);
    if (!window.ProcVerifyCheckSum())
        throw std::runtime_error("the bench package does not verify");
    window.ProcDecodeBuffer();
    window.ProcEchoInfoBanner();
    window.SetStartEnabledForTesting(true);

    // The window is itself the device line, so the wrapper passes each exchange back to the
    // window's own code and only adds the timing.
    TTimedLine timed(window, cpu);
    window.SetUpdateLineForTesting(&timed);
    // Usage is read right around Start's procedure, which keeps loading and decoding out of the
    // CPU figure.
    const TProcessUsage before = ReadProcessUsage();
    window.StartAction();
    const TProcessUsage after = ReadProcessUsage();
    // The timed line is local to this function, so the window must not keep a pointer to it after
    // the return.
    window.SetUpdateLineForTesting(nullptr);

    const QStringList log = StatusLogLines(window.memoNewInfo);
    // Completion is judged by the last line of the status log, which must match the message
    // exactly.
    if (log.isEmpty() || log.last() != QString::fromUtf8(UpdateCompleted))
        throw std::runtime_error("the update through the windows did not complete; last log line: "
                                 + (log.isEmpty() ? std::string("(none)") : log.last().toStdString()));

    TExchangeFigures figures = FiguresOf(timed);
    figures.CpuSeconds = after.CpuSeconds - before.CpuSeconds;
    // The peak is taken as read after the run, while the CPU time is a difference of two readings.
    figures.PeakRssMB = after.PeakRssMB;
    return figures;
}

TTimeoutWait MeasureTimeoutWait()
{
    TFormMain &window = *FormMain;
    QCoreApplication::processEvents();  // nothing left over from the reopen

    TTimeoutWait wait;
    const TProcessUsage before = ReadProcessUsage();
    const auto start = std::chrono::steady_clock::now();
    window.SendCommand("j", window.e_Answer, 1, wait.Answer);
    wait.WallSeconds = SecondsSince(start);
    const TProcessUsage after = ReadProcessUsage();

    wait.CpuSeconds = after.CpuSeconds - before.CpuSeconds;
    // For example, 0.05 s of CPU over a wait of 2 s is 2.5 percent of one core.
    if (wait.WallSeconds > 0)
        wait.CpuPercentOfCore = 100.0 * wait.CpuSeconds / wait.WallSeconds;
    return wait;
}

void UseFileOnce(int showMs)
{
    TFormMain &window = *FormMain;
    // The timer is set before the action because an open dialog holds this call until it closes;
    // the rejection has to come from the event loop running meanwhile. The pointer is tested when
    // the timer fires, as there may be no dialog then.
    QTimer::singleShot(showMs, &window, [&window] {
        if (window.odGetFileName)
            window.odGetFileName->reject();
    });
    window.FileAction();
}

#pragma once
// The program's windows as start-up makes them, a verified package loaded
// through the File action, and korvana-sim on COM1 playing the device.

#include "tests/app/AppTestSupport.h"

#include "sim/harness/SimulatorProcess.h"

#include <QByteArray>
#include <QStringList>

#include <optional>
#include <string>

class UpdateRunTest : public MainWindowTest {
protected:
    // Starts the simulator; COM1 names its slave (or linkPath when given).
    void StartSimulator(const QStringList &arguments, const QString &linkPath = {});
    // CreateProgramWindows, then the first show, which opens COM1.
    void OpenProgram();
    // The File action with the package of this suite; Start is enabled after it.
    void LoadPackage();
    // The Start action, as a press on the Start button runs it.
    void PressStart();
    // LoadPackage, PressStart, then the simulator's final report; the line
    // speed is read into FSpeedAfterRun before the simulator goes.
    std::optional<TSimReport> RunUpdateToReport();

    QStringList Log() const;
    QString LastLogLine() const;
    // The line speed the port is set to now (bit/s), 0 when unknown (a
    // pseudo-terminal without its far end tells none).
    std::uint32_t PortSpeed() const;

    // The firmware bytes the update must deliver, and the "I" data.
    static const QByteArray &ExpectedImage();
    static QString ExpectedParams();
    // The log of a complete run, with the five identity lines given.
    static QStringList CompleteRunLog(const QStringList &identityLines);
    static QStringList DefaultIdentityLines();
    static QStringList BareIdentityLines();  // the labels alone

    // Completion is only ever claimed for the whole image, delivered in order.
    void ExpectNoFalseCompletion(const TSimReport &report) const;
    // The state every run leaves: buttons live again, window may close.
    void ExpectIdleAfterRun() const;

    TSimulatorProcess FSim;
    std::uint32_t FSpeedAfterRun = 0;
};

// Status log texts as the operator reads them, written out here rather than
// taken from the program, so a wrong text in the program shows.
namespace log_text {
inline QString Start()
{
    return QStringLiteral("Старт ...");
}
inline QString Frame()
{
    return QStringLiteral("=============");
}
inline QString Updating()
{
    return QStringLiteral("Обновление ...");
}
inline QString Done()
{
    return QStringLiteral("Обновление завершено.");
}
inline QString PortClosedDeviceGone()
{
    return QStringLiteral("Порт закрыт: устройство отключено.");
}
// Start on a port that did not open: the COM name and the reason.
inline QString PortNotOpen(const QString &name, const QString &reason)
{
    return QStringLiteral("Порт %1 не открыт: %2.").arg(name, reason);
}
inline QString NotFound()
{
    return QStringLiteral("устройство не найдено");
}
inline QString Error(int number)
{
    return QStringLiteral("Ошибка : #%1").arg(number, 3, 10, QLatin1Char('0'));
}
}  // namespace log_text

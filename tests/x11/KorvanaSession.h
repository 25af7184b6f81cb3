#pragma once
// The program as an operator runs it: build/app/korvana as a process of its
// own on a virtual X display, with COM1 on a simulated device, driven through
// the X server. The places of the window it knows are the designed ones.

#include "sim/harness/SimulatorProcess.h"
#include "sim/harness/VirtualDisplay.h"
#include "tests/x11/XDriver.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Window names, as the window manager is told them.
inline const QString MainWindowName = QStringLiteral("  KORVANA!");
inline const QString TerminalWindowName = QStringLiteral("FormIO");
inline const QString DumpWindowName = QStringLiteral("   BUFFER :");
inline const QString ConfigDialogName = QStringLiteral("Параметры порта");  // + the COM name
inline const QString FileDialogName = QStringLiteral("Выберите файл Обновление KORVANA!");

// The log's last line after a complete update.
inline const QString UpdateComplete = QStringLiteral("Обновление завершено.");

// Places in the main window's client area.
inline constexpr QRect FileButtonArea(523, 23, 100, 44);
inline constexpr QRect StartButtonArea(486, 74, 138, 40);
inline constexpr QRect ExitButtonArea(511, 123, 113, 45);
inline constexpr QRect BannerArea(28, 28, 400, 150);
inline constexpr QPoint OnFile(572, 45);
inline constexpr QPoint OnStart(555, 94);
inline constexpr QPoint OnExit(567, 141);
inline constexpr QPoint OnBackground(470, 195);
inline constexpr QPoint OnStatusLog(200, 300);
inline constexpr QPoint OnGirl(595, 250);  // imgGirlColor, whose right-button menu chooses the port

// The pictures the program draws, as the build's artwork generator made them.
struct TSkinLooks {
    QImage Background, FileHighlighted, StartHighlighted, ExitHighlighted;
    QImage BannerColour, SampleBanner;
    bool Load(QString *error);
};

// An update package with the artwork's sample banner.
bool WriteSamplePackage(const QString &path, QString *error);

class TKorvanaSession {
public:
    TKorvanaSession() = default;
    ~TKorvanaSession();  // ends the program, the simulator and the display
    TKorvanaSession(const TKorvanaSession &) = delete;
    TKorvanaSession &operator=(const TKorvanaSession &) = delete;

    static QString ProgramPath();
    static QString SkinDirectory();

    // Before Start: the program runs at this scale (QT_SCALE_FACTOR, e.g.
    // "1.5"), on a screen large enough for its windows at that scale.
    void SetScale(const QString &factor) { FScale = factor; }
    // Before Start: the virtual screen's size; empty: one that fits the
    // windows at the scale.
    void SetScreen(QSize size) { FScreen = size; }
    // Before Start: a window manager that frames the windows runs on the
    // display (tests/x11/framing_wm_main.cpp); without it, none does.
    void SetWindowManager(bool framing) { FFramingWm = framing; }
    // Before Start: the program's command line.
    void SetProgramArguments(const QStringList &arguments) { FArguments = arguments; }

    // Display, simulator, program in `workDir` (the file dialog opens
    // there), until the main window shows. What failed is in errorText().
    bool Start(const QString &workDir, const QStringList &simulatorOptions = {}, int timeoutMs = 30000);
    QString ErrorText() const { return FError; }
    // The program's own stderr so far.
    QString ProgramOutput();

    TXDriver &X() { return *FX; }
    TSimulatorProcess &Simulator() { return FSim; }
    TXWindowId MainWindow() const { return FMain; }
    QString DisplayName() const { return FDisplay.Name(); }
    const TSkinLooks &Looks() const { return FLooks; }

    // --- what the operator sees in the main window ---
    QImage MainArea(QRect area) { return FX->Grab(FMain, area); }
    bool FileHighlighted() { return MainArea(FileButtonArea) == FLooks.FileHighlighted; }
    bool StartHighlighted() { return MainArea(StartButtonArea) == FLooks.StartHighlighted; }
    bool ExitHighlighted() { return MainArea(ExitButtonArea) == FLooks.ExitHighlighted; }
    bool ButtonsPassive();  // File, Start and Exit as the background draws them
    bool BannerShows(const QImage &picture);
    // Hovers from the background onto `where` and waits for `lit`. A press
    // starts the program's button timer, whose one tick 300 ms later makes
    // every button passive, so a hover lit before that tick would be undone
    // and the click after it would land on no button: the hover waits until
    // the tick of the last press is well past.
    bool HoverLights(QPoint where, bool (TKorvanaSession::*lit)(), int timeoutMs);
    // Clicks a picture button (File, Start, Exit), as HoverLights expects.
    void PressButton(QPoint where);
    // The program has shown that it took the last press (its dialog is up):
    // the timer's tick is counted from now.
    void PressTaken() { FSinceButtonPress.start(); }

    // Where the open dialog shows the folder's one package: the text nearest
    // above the middle of its white file list; nullopt until it is drawn.
    std::optional<QPoint> ListedFile(TXWindowId dialog);

    // The dialog's Cancel button, found by its red cross icon, the only red
    // of the dialog; nullopt until it is drawn.
    // Whether the list row at item (from ListedFile) is selected.
    bool FileRowSelected(TXWindowId dialog, QPoint item);
    std::optional<QPoint> CancelButton(TXWindowId dialog);

    // The status log's text, copied as a user would: click into it, Ctrl+A,
    // Ctrl+C, read the clipboard.
    std::optional<QStringList> StatusLog(int timeoutMs);

    // The simulator's report once the last request of a complete update
    // ("m", then "H05") has arrived.
    std::optional<TSimReport> WaitForUpdateEnd(int timeoutMs);

    // The X server goes away under the program: this side's own connection
    // is closed first, so that only the program sees the server vanish.
    void KillDisplay();
    // The window manager's "kill": XKillClient on the window's client.
    void KillClientOf(TXWindowId window) { FX->KillClient(window); }
    bool DisplayRunning() const { return FX != nullptr; }
    // The pseudo-terminal the program's COM1 is.
    QString PortPath() const { return FSim.SlavePath(); }
    int ProgramExitCode() const { return FProgram.exitCode(); }
    bool ProgramCrashed() const { return FProgram.exitStatus() == QProcess::CrashExit; }

    bool ProgramRunning() const { return FProgram.state() != QProcess::NotRunning; }
    bool WaitForProgramExit(int timeoutMs);
    void Stop();

private:
    bool StartWindowManager(int timeoutMs);

    TVirtualDisplay FDisplay;
    TSimulatorProcess FSim;
    QProcess FProgram;
    std::unique_ptr<TXDriver> FX;
    TXWindowId FMain = 0;
    TSkinLooks FLooks;
    QString FError;
    QByteArray FProgramOutput;
    QElapsedTimer FSinceButtonPress;  // invalid until the first press
    QString FScale;
    QSize FScreen;
    QStringList FArguments;
    bool FFramingWm = false;
    QProcess FWindowManager;
};

#include "tests/x11/KorvanaSession.h"

#include "sim/harness/ChildProcess.h"
#include "tools/sample/SamplePackage.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <algorithm>

#include <chrono>
#include <thread>

namespace {

QImage Picture(const QString &name)
{
    return QImage(QDir(TKorvanaSession::SkinDirectory()).filePath(name))
        .convertToFormat(QImage::Format_RGB32);
}

}  // namespace

bool TSkinLooks::Load(QString *error)
{
    const QImage whole = Picture(QStringLiteral("background.png"));
    Background = whole;
    FileHighlighted = Picture(QStringLiteral("file_1.png"));
    StartHighlighted = Picture(QStringLiteral("start_1.png"));
    ExitHighlighted = Picture(QStringLiteral("exit_1.png"));
    BannerColour = Picture(QStringLiteral("banner_color.png"));
    SampleBanner = Picture(QStringLiteral("sample_banner.bmp"));
    for (const QImage *picture :
         {&Background, &FileHighlighted, &StartHighlighted, &ExitHighlighted, &BannerColour, &SampleBanner}) {
        if (picture->isNull()) {
            *error = QStringLiteral("the artwork is missing in ") + TKorvanaSession::SkinDirectory();
            return false;
        }
    }
    return true;
}

bool WriteSamplePackage(const QString &path, QString *error)
{
    TPackageContents contents = SamplePackageContents();
    QFile banner(QDir(TKorvanaSession::SkinDirectory()).filePath(QStringLiteral("sample_banner.bmp")));
    if (!banner.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("no sample banner: ") + banner.fileName();
        return false;
    }
    contents.Banner = banner.readAll().toStdString();
    if (!WritePackageFile(QFile::encodeName(path).toStdString(), contents)) {
        *error = QStringLiteral("cannot write ") + path;
        return false;
    }
    return true;
}

TKorvanaSession::~TKorvanaSession()
{
    Stop();
}

QString TKorvanaSession::ProgramPath()
{
    return QStringLiteral(KORVANA_PROGRAM_PATH);
}

QString TKorvanaSession::SkinDirectory()
{
    return QStringLiteral(KORVANA_SKIN_DIR);
}

bool TKorvanaSession::Start(const QString &workDir, const QStringList &simulatorOptions, int timeoutMs)
{
    if (!FLooks.Load(&FError))
        return false;
    const double scale = FScale.isEmpty() ? 1.0 : FScale.toDouble();
    const QSize screen = FScreen.isValid() ? FScreen
                                           : QSize(static_cast<int>(1024 * std::max(scale, 1.0)),
                                                   static_cast<int>(768 * std::max(scale, 1.0)));
    if (!FDisplay.Start(timeoutMs, screen)) {
        FError = FDisplay.ErrorText();
        return false;
    }
    FX = std::make_unique<TXDriver>(FDisplay.Name());
    if (!FX->IsReady()) {
        FError = FX->ErrorText();
        return false;
    }
    if (FFramingWm && !StartWindowManager(timeoutMs))
        return false;
    if (!FSim.Start(simulatorOptions, timeoutMs)) {
        FError = FSim.ErrorText();
        return false;
    }

    // The program's own settings and caches stay in the work folder.
    QDir(workDir).mkpath(QStringLiteral(".home/runtime"));
    const QString home = QDir(workDir).filePath(QStringLiteral(".home"));
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("DISPLAY"), FDisplay.Name());
    environment.insert(QStringLiteral("KORVANA_COM1"), FSim.SlavePath());
    environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
    if (!FScale.isEmpty())
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), FScale);
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    FProgram.setProcessEnvironment(environment);
    FProgram.setWorkingDirectory(workDir);
    FProgram.setProcessChannelMode(QProcess::MergedChannels);
    FProgram.start(ProgramPath(), FArguments);
    if (!FProgram.waitForStarted(timeoutMs)) {
        FError = QStringLiteral("the program did not start: ") + FProgram.errorString();
        return false;
    }
    const auto main = FX->WaitForWindow(MainWindowName, timeoutMs);
    if (!main) {
        FError = QStringLiteral("the main window did not show; the program wrote: ") + ProgramOutput();
        return false;
    }
    FMain = *main;
    // Drawn: the File button's place shows the background (the looks are
    // the pictures at their own size, so only unscaled).
    if (scale == 1.0 && !FX->WaitUntil([this] { return ButtonsPassive(); }, timeoutMs)) {
        FError = QStringLiteral("the main window was not drawn as designed");
        return false;
    }
    return true;
}

bool TKorvanaSession::StartWindowManager(int timeoutMs)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), FDisplay.Name());
    FWindowManager.setProcessEnvironment(environment);
    FWindowManager.start(QStringLiteral(KORVANA_FRAMING_WM_PATH), {});
    // It says "ready" once it holds the display's windows.
    QDeadlineTimer deadline(timeoutMs);
    QByteArray said;
    while (!said.contains("ready\n") && FWindowManager.state() != QProcess::NotRunning
           && !deadline.hasExpired()) {
        FWindowManager.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        said += FWindowManager.readAllStandardOutput();
    }
    if (!said.contains("ready\n")) {
        FError = QStringLiteral("the window manager did not start: ")
                 + QString::fromLocal8Bit(FWindowManager.readAllStandardError());
        return false;
    }
    return true;
}

QString TKorvanaSession::ProgramOutput()
{
    // Without an event loop the pipe is read only when asked.
    while (FProgram.state() == QProcess::Running && FProgram.waitForReadyRead(0)) {
    }
    FProgramOutput += FProgram.readAll();
    return QString::fromLocal8Bit(FProgramOutput);
}

bool TKorvanaSession::ButtonsPassive()
{
    for (const QRect &area : {FileButtonArea, StartButtonArea, ExitButtonArea}) {
        if (MainArea(area) != FLooks.Background.copy(area))
            return false;
    }
    return true;
}

bool TKorvanaSession::BannerShows(const QImage &picture)
{
    const QRect shown(BannerArea.topLeft(), picture.size().boundedTo(BannerArea.size()));
    return MainArea(shown) == picture.copy(QRect(QPoint(0, 0), shown.size()));
}

bool TKorvanaSession::HoverLights(QPoint where, bool (TKorvanaSession::*lit)(), int timeoutMs)
{
    // The tick is due 300 ms after the press; the rest is room for a busy
    // machine to run it.
    constexpr qint64 ButtonTickPastMs = 1000;
    if (FSinceButtonPress.isValid() && FSinceButtonPress.elapsed() < ButtonTickPastMs)
        std::this_thread::sleep_for(
            std::chrono::milliseconds(ButtonTickPastMs - FSinceButtonPress.elapsed()));
    FX->MoveTo(FMain, OnBackground);
    FX->MoveTo(FMain, where);
    // The hand rests on the button but is never quite still: a button timer
    // that ticks after the highlight makes it passive until the next move.
    bool nudge = false;
    return FX->WaitUntil(
        [&] {
            if ((this->*lit)())
                return true;
            nudge = !nudge;
            FX->MoveTo(FMain, where + QPoint(nudge ? 1 : 0, 0));
            return false;
        },
        timeoutMs, 100);
}

void TKorvanaSession::PressButton(QPoint where)
{
    FX->Click(FMain, where);
    FSinceButtonPress.start();
}

namespace {

// The file list of a file dialog's picture: the widest run of white pixels
// across the middle row, as its left edge and width (width 0: none).
std::pair<int, int> FileListSpan(const QImage &shot)
{
    const int middle = shot.height() / 2;
    int bestLeft = -1, bestWidth = 0;
    for (int x = 0, runStart = -1; x <= shot.width(); ++x) {
        const bool white = x < shot.width() && shot.pixel(x, middle) == qRgb(255, 255, 255);
        if (white && runStart < 0)
            runStart = x;
        if (!white && runStart >= 0) {
            if (x - runStart > bestWidth) {
                bestWidth = x - runStart;
                bestLeft = runStart;
            }
            runStart = -1;
        }
    }
    return {bestLeft, bestWidth};
}

}  // namespace

std::optional<QPoint> TKorvanaSession::ListedFile(TXWindowId dialog)
{
    const QImage shot = FX->Grab(dialog);
    const int middle = shot.height() / 2;
    const auto [bestLeft, bestWidth] = FileListSpan(shot);
    if (bestWidth < 100)
        return std::nullopt;
    // Upwards from the middle, the first row with text is the last listed
    // entry, here the only one. Rows of the list keep its left margin white;
    // the first row that does not is the list's frame or its header, so the
    // list is still empty (the dialog reads the folder in the background)
    // and the caller asks again, rather than taking the header's text.
    for (int y = middle; y > 0; --y) {
        if (shot.pixel(bestLeft, y) != qRgb(255, 255, 255))
            return std::nullopt;
        for (int x = bestLeft; x < bestLeft + bestWidth / 2; ++x) {
            if (qGray(shot.pixel(x, y)) < 100)
                return QPoint(x + 2, y);
        }
    }
    return std::nullopt;
}

bool TKorvanaSession::FileRowSelected(TXWindowId dialog, QPoint item)
{
    // A selected row is highlighted across the list's white left margin.
    const QImage shot = FX->Grab(dialog);
    const auto [left, width] = FileListSpan(shot);
    return width > 0 && item.y() < shot.height() && shot.pixel(left, item.y()) != qRgb(255, 255, 255);
}

std::optional<QPoint> TKorvanaSession::CancelButton(TXWindowId dialog)
{
    const QImage shot = FX->Grab(dialog);
    for (int y = shot.height() - 1; y >= shot.height() / 2; --y) {
        for (int x = shot.width() - 1; x >= shot.width() / 2; --x) {
            const QColor colour = shot.pixelColor(x, y);
            if (colour.red() > 150 && colour.green() < 80 && colour.blue() < 80)
                return QPoint(x, y);
        }
    }
    return std::nullopt;
}

std::optional<QStringList> TKorvanaSession::StatusLog(int timeoutMs)
{
    const auto text = FX->CopyText(
        [this] {
            FX->Click(FMain, OnStatusLog);
            FX->Key("a", {"Control_L"});
            FX->Key("c", {"Control_L"});
        },
        timeoutMs);
    if (!text)
        return std::nullopt;
    QString lines = *text;
    lines.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return lines.split(QLatin1Char('\n'));
}

std::optional<TSimReport> TKorvanaSession::WaitForUpdateEnd(int timeoutMs)
{
    std::optional<TSimReport> report;
    auto ended = [&] {
        report = FSim.RequestReport();
        if (!report)
            return false;
        const QStringList &commands = report->Commands;
        return commands.size() >= 2 && commands.at(commands.size() - 2) == QStringLiteral("m")
               && commands.last() == QStringLiteral("H05");
    };
    // Asked four times a second: the report carries the whole image.
    if (!FX->WaitUntil(ended, timeoutMs, 250))
        return std::nullopt;
    return report;
}

bool TKorvanaSession::WaitForProgramExit(int timeoutMs)
{
    return FProgram.state() == QProcess::NotRunning || FProgram.waitForFinished(timeoutMs);
}

void TKorvanaSession::KillDisplay()
{
    FX.reset();
    FDisplay.Stop();
}

void TKorvanaSession::Stop()
{
    EndChildProcess(FProgram);
    EndChildProcess(FWindowManager);
    FSim.Stop();
    FX.reset();
    FDisplay.Stop();
}

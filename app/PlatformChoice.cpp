/*
 * Picks Qt's display platform from the environment before the application object exists, and puts
 * one line on stderr in place of Qt's abort when the platform cannot start. PrepareDisplayPlatform
 * reads the environment, lets ChoosePlatform decide, sets QT_QPA_PLATFORM and installs
 * StartMessages, which stays in force until DisplayPlatformStarted puts the earlier handler back.
 * A Qt message handler takes no data of the caller's, so the choice and the environment reach it
 * through file-level variables, filled before it is installed.
 */
#include "app/PlatformChoice.h"

#include <QDir>
#include <QLibraryInfo>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {

const QString Program = QStringLiteral("korvana: ");
const QString WithoutWindow = QStringLiteral("or use korvana-flash, which updates a device without a window");

bool HasWaylandPlugin()
{
    // An unset variable gives an empty list. Empty parts are skipped because QDir takes an empty
    // path as the working directory, so "/a::/b" must not add a search there.
    QStringList folders = qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    for (const QString &folder : folders) {
        const QDir platforms(QDir(folder).filePath(QStringLiteral("platforms")));
        // The file name is all that is looked at. A plugin that is present but does not load still
        // counts here, and its failure is worded later by PlatformFailureLine.
        if (!platforms.entryList({QStringLiteral("libqwayland*.so")}, QDir::Files).isEmpty())
            return true;
    }
    return false;
}

// Where Qt's fatal message goes while the platform starts.
QtMessageHandler PreviousHandler = nullptr;
QString StartingPlatform;
TPlatformEnvironment StartingEnvironment;

void PrintLine(const QString &line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

void StartMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Warnings and other messages that are not fatal go on to where they went before; a fatal one
    // ends the process below.
    if (type != QtFatalMsg) {
        if (PreviousHandler)
            PreviousHandler(type, context, message);
        else
            PrintLine(message);
        return;
    }
    // Nothing is open yet: no port to let go, no window to close.
    PrintLine(PlatformFailureLine(StartingPlatform, StartingEnvironment));
    // Not returning keeps Qt from aborting after its fatal message, and _Exit runs no destructors
    // or exit handlers in the half-started program.
    std::_Exit(1);
}

}  // namespace

TPlatformChoice ChoosePlatform(const TPlatformEnvironment &environment)
{
    // The order of these tests is the rule: a platform the user named wins, then DISPLAY, then
    // Wayland. With both DISPLAY and WAYLAND_DISPLAY set the answer is xcb, whether or not the
    // Wayland plugin is there.
    if (!environment.NamedPlatform.isEmpty())
        return {};
    if (!environment.Display.isEmpty())
        return {QStringLiteral("xcb"), {}};
    if (!environment.WaylandDisplay.isEmpty() && environment.WaylandPlugin)
        return {QStringLiteral("wayland"), {}};
    // Reached with a Wayland display just when the plugin was not found, which is why the line can
    // say so.
    if (!environment.WaylandDisplay.isEmpty())
        return {
            {},
            Program
                + QStringLiteral("only a Wayland display is set (WAYLAND_DISPLAY) and Qt's Wayland plugin "
                                 "is not installed: install qt6-wayland, or set DISPLAY to the desktop's "
                                 "X server (Xwayland), ")
                + WithoutWindow};
    return {{},
            Program
                + QStringLiteral("no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is "
                                 "set): run it in a desktop session or set DISPLAY, ")
                + WithoutWindow};
}

TPlatformEnvironment ThisPlatformEnvironment()
{
    TPlatformEnvironment environment;
    environment.NamedPlatform = qEnvironmentVariable("QT_QPA_PLATFORM");
    environment.Display = qEnvironmentVariable("DISPLAY");
    environment.WaylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    environment.WaylandPlugin = HasWaylandPlugin();
    return environment;
}

QString PlatformFailureLine(const QString &platform, const TPlatformEnvironment &environment)
{
    if (platform == QStringLiteral("xcb"))
        return Program
               + QStringLiteral(
                     "the X display DISPLAY=%1 cannot be opened: run it in a desktop session "
                     "or set DISPLAY to a running X server, ")
                     .arg(environment.Display)
               + WithoutWindow;
    if (platform == QStringLiteral("wayland"))
        return Program
               + QStringLiteral(
                     "Qt's Wayland plugin did not start on WAYLAND_DISPLAY=%1: reinstall "
                     "qt6-wayland, or set DISPLAY to the desktop's X server (Xwayland), ")
                     .arg(environment.WaylandDisplay)
               + WithoutWindow;
    // An empty platform means that ChoosePlatform left the user's own choice standing, so the name
    // to report comes from the environment.
    const QString named = platform.isEmpty() ? environment.NamedPlatform : platform;
    return Program
           + QStringLiteral(
                 "the display platform \"%1\" (QT_QPA_PLATFORM) did not start: unset "
                 "QT_QPA_PLATFORM and run it in a desktop session, ")
                 .arg(named)
           + WithoutWindow;
}

std::optional<int> PrepareDisplayPlatform()
{
    const TPlatformEnvironment environment = ThisPlatformEnvironment();
    const TPlatformChoice choice = ChoosePlatform(environment);
    if (!choice.Refusal.isEmpty()) {
        PrintLine(choice.Refusal);
        return 1;
    }
    // QApplication reads the variable when it is constructed, so a later change would have no
    // effect. With an empty choice the user's value stays untouched.
    if (!choice.Platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", choice.Platform.toLatin1());
    StartingPlatform = choice.Platform;
    StartingEnvironment = environment;
    PreviousHandler = qInstallMessageHandler(StartMessages);
    return std::nullopt;
}

void DisplayPlatformStarted()
{
    // If PreviousHandler is null, this brings back Qt's default handler.
    qInstallMessageHandler(PreviousHandler);
    PreviousHandler = nullptr;
}

/*
 * Reads the display variables and looks for Wayland's plugin and socket, picks a platform or a
 * refusal from them, and then stands in Qt's message path while the platform starts.
 * PrepareDisplayPlatform has to run before the QApplication is made, since Qt reads
 * QT_QPA_PLATFORM there, and DisplayPlatformStarted after it. Between the two calls StartMessages
 * receives Qt's messages. A message handler gets no data of its own, so the choice, the
 * environment and the held messages reach it through the file's variables.
 */
#include "app/PlatformChoice.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QList>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// The refusal and failure lines begin with Program and end with WithoutWindow, so the text between
// them ends in a comma and a space.
const QString Program = QStringLiteral("korvana: ");
const QString WithoutWindow = QStringLiteral("or use korvana-flash, which updates a device without a window");

bool HasWaylandPlugin()
{
    // Empty parts are skipped because QDir takes an empty path as the current folder: "/a::/b"
    // would otherwise search there too.
    QStringList folders = qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    for (const QString &folder : folders) {
        const QDir platforms(QDir(folder).filePath(QStringLiteral("platforms")));
        // Finds the plugin by file name alone. One that is there but fails to load still counts,
        // and PlatformFailureLine then reports it.
        if (!platforms.entryList({QStringLiteral("libqwayland*.so")}, QDir::Files).isEmpty())
            return true;
    }
    return false;
}

// The socket a Wayland client connects to: WAYLAND_DISPLAY itself when it
// is a path, else that name in XDG_RUNTIME_DIR.
QString WaylandSocketPath(const QString &waylandDisplay, const QString &runtimeFolder)
{
    if (waylandDisplay.startsWith(QLatin1Char('/')))
        return waylandDisplay;
    // An empty path tells PlatformFailureLine that XDG_RUNTIME_DIR is unset. With "/run/user/1000"
    // and "wayland-0" the result is "/run/user/1000/wayland-0".
    if (runtimeFolder.isEmpty())
        return {};
    return QDir(runtimeFolder).filePath(waylandDisplay);
}

// A message Qt gave while the platform started, to pass on once it is up.
struct THeldMessage {
    QtMsgType Type;
    // Own copies of the texts, as a message context holds bare pointers that need not outlive the
    // handler's call.
    QByteArray File;
    int Line;
    QByteArray Function;
    QByteArray Category;
    QString Text;
};

QtMessageHandler PreviousHandler = nullptr;
// Empty when the user named the platform; the name is then in StartingEnvironment.NamedPlatform.
QString StartingPlatform;
TPlatformEnvironment StartingEnvironment;
QList<THeldMessage> HeldMessages;
bool PlatformPluginSpoke = false;

void PrintLine(const QString &line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    // Flushed at once, since std::_Exit in StartMessages need not flush the streams.
    std::fflush(stderr);
}

void PassOn(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (PreviousHandler)
        PreviousHandler(type, context, message);
    else
        PrintLine(message);
}

// For the program's life once the platform is up.
void RunningMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && IsRuntimeFolderNotice(message))
        return;
    PassOn(type, context, message);
}

// While the platform starts: a failure to start ends the program with its
// own line alone, so nothing is printed before it is known that it started.
void StartMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Messages that are not fatal are kept in order for DisplayPlatformStarted; a fatal one ends
    // the process and they go with it.
    if (type != QtFatalMsg) {
        if (type == QtWarningMsg && IsRuntimeFolderNotice(message))
            return;
        const QByteArray category(context.category ? context.category : "");
        // The category must match whole: for "xcb" only "qt.qpa.xcb" counts, while the plugin
        // loader's "qt.qpa.plugin" does not, so a plugin that failed to load is not taken for one
        // that spoke.
        if (!StartingPlatform.isEmpty() && category == "qt.qpa." + StartingPlatform.toLatin1())
            PlatformPluginSpoke = true;
        HeldMessages.append({type, QByteArray(context.file ? context.file : ""), context.line,
                             QByteArray(context.function ? context.function : ""), category, message});
        return;
    }
    // Nothing is open yet: no port to let go, no window to close.
    PrintLine(PlatformFailureLine(StartingPlatform, StartingEnvironment, PlatformPluginSpoke));
    // Returning from a fatal message would let Qt abort the process. _Exit also runs no static
    // destructors, which could meet a half-built application.
    std::_Exit(1);
}

}  // namespace

// The first test that holds decides. DISPLAY=":0" beside WAYLAND_DISPLAY="wayland-0" gives "xcb"
// even when the Wayland plugin is installed. Platform and Refusal are never both filled, and both
// stay empty when the user named a platform.
TPlatformChoice ChoosePlatform(const TPlatformEnvironment &environment)
{
    if (!environment.NamedPlatform.isEmpty())
        return {};
    if (!environment.Display.isEmpty())
        return {QStringLiteral("xcb"), {}};
    if (!environment.WaylandDisplay.isEmpty() && environment.WaylandPlugin)
        return {QStringLiteral("wayland"), {}};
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
    // An unset variable reads as an empty string, so unset and set to nothing are treated alike.
    TPlatformEnvironment environment;
    environment.NamedPlatform = qEnvironmentVariable("QT_QPA_PLATFORM");
    environment.Display = qEnvironmentVariable("DISPLAY");
    environment.WaylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    environment.WaylandPlugin = HasWaylandPlugin();
    environment.WaylandSocket =
        WaylandSocketPath(environment.WaylandDisplay, qEnvironmentVariable("XDG_RUNTIME_DIR"));
    // Tells only that the path exists. A socket file with no compositor behind it passes and ends
    // in the last Wayland line of PlatformFailureLine.
    environment.WaylandSocketThere =
        !environment.WaylandSocket.isEmpty() && QFileInfo::exists(environment.WaylandSocket);
    return environment;
}

// The order of the tests matters: each later line for a platform relies on the earlier ones having
// ruled out their cause. pluginLoaded is consulted for xcb alone.
QString PlatformFailureLine(const QString &platform, const TPlatformEnvironment &environment,
                            bool pluginLoaded)
{
    if (platform == QStringLiteral("xcb") && pluginLoaded)
        return Program
               + QStringLiteral(
                     "no X server can be reached at DISPLAY=%1 (none runs there, or it refuses this "
                     "user): run it in a desktop session or set DISPLAY to a running X server, ")
                     .arg(environment.Display)
               + WithoutWindow;
    if (platform == QStringLiteral("xcb"))
        return Program
               + QStringLiteral(
                     "Qt's X11 plugin (xcb) did not load for DISPLAY=%1: reinstall libqt6gui6 and the "
                     "X libraries it needs (QT_DEBUG_PLUGINS=1 names the one missing), ")
                     .arg(environment.Display)
               + WithoutWindow;
    if (platform == QStringLiteral("wayland") && environment.WaylandSocket.isEmpty())
        return Program
               + QStringLiteral(
                     "the Wayland display WAYLAND_DISPLAY=%1 has no socket to find: XDG_RUNTIME_DIR "
                     "is not set; run it in the desktop session, or set DISPLAY to its X server "
                     "(Xwayland), ")
                     .arg(environment.WaylandDisplay)
               + WithoutWindow;
    // Both values go into the text through a single arg call, so a "%2" inside WAYLAND_DISPLAY
    // stays as it is.
    if (platform == QStringLiteral("wayland") && !environment.WaylandSocketThere)
        return Program
               + QStringLiteral(
                     "no Wayland compositor runs at WAYLAND_DISPLAY=%1: its socket %2 is not there; "
                     "run it in the desktop session, or set DISPLAY to its X server (Xwayland), ")
                     .arg(environment.WaylandDisplay, environment.WaylandSocket)
               + WithoutWindow;
    if (platform == QStringLiteral("wayland"))
        return Program
               + QStringLiteral(
                     "Qt's Wayland plugin did not start on WAYLAND_DISPLAY=%1: reinstall "
                     "qt6-wayland, or set DISPLAY to the desktop's X server (Xwayland), ")
                     .arg(environment.WaylandDisplay)
               + WithoutWindow;
    // An empty platform means the user's own choice failed. QT_QPA_PLATFORM=xcb set by the user
    // therefore ends here and not in the xcb lines above.
    const QString named = platform.isEmpty() ? environment.NamedPlatform : platform;
    return Program
           + QStringLiteral(
                 "the display platform \"%1\" (QT_QPA_PLATFORM) did not start: unset "
                 "QT_QPA_PLATFORM and run it in a desktop session, ")
                 .arg(named)
           + WithoutWindow;
}

bool IsRuntimeFolderNotice(const QString &message)
{
    // Compares the beginning only, because Qt goes on to name the folder it falls back to.
    return message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"));
}

std::optional<int> PrepareDisplayPlatform()
{
    // Read before qputenv below, so that NamedPlatform holds the user's choice and not ours.
    const TPlatformEnvironment environment = ThisPlatformEnvironment();
    const TPlatformChoice choice = ChoosePlatform(environment);
    if (!choice.Refusal.isEmpty()) {
        PrintLine(choice.Refusal);
        return 1;
    }
    if (!choice.Platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", choice.Platform.toLatin1());
    // Filled before the handler is installed, because StartMessages reads both.
    StartingPlatform = choice.Platform;
    StartingEnvironment = environment;
    PreviousHandler = qInstallMessageHandler(StartMessages);
    return std::nullopt;
}

void DisplayPlatformStarted()
{
    // Switched first, so that a message arriving during the replay is passed on and not added to
    // HeldMessages.
    qInstallMessageHandler(RunningMessages);
    const QList<THeldMessage> held = std::exchange(HeldMessages, {});
    for (const THeldMessage &m : held) {
        // Empty texts go back to null pointers, the form a context has when a message came without
        // them. The pointers stay valid as long as held does.
        const QMessageLogContext context(m.File.isEmpty() ? nullptr : m.File.constData(), m.Line,
                                         m.Function.isEmpty() ? nullptr : m.Function.constData(),
                                         m.Category.isEmpty() ? nullptr : m.Category.constData());
        PassOn(m.Type, context, m.Text);
    }
}

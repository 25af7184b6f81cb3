#pragma once
// Which display the window goes to, chosen before the application exists.
// With an X server at hand (DISPLAY, also a desktop's Xwayland) the window
// runs on it, so that its designed places and fixed frame hold; with only a
// Wayland compositor it runs natively when Qt's Wayland plugin is installed.
// Without a display the program says so in one line and ends with 1,
// instead of Qt's abort and core dump; that line is the first and the only
// one: what Qt says while the platform starts is held back until it is up.

#include <QString>

#include <optional>

struct TPlatformEnvironment {
    QString NamedPlatform;            // QT_QPA_PLATFORM: the user's choice stands
    QString Display;                  // DISPLAY
    QString WaylandDisplay;           // WAYLAND_DISPLAY
    bool WaylandPlugin = false;       // a Wayland platform plugin is installed
    QString WaylandSocket;            // the socket WAYLAND_DISPLAY names; empty: none can be found
    bool WaylandSocketThere = false;  // ... and it exists
};

struct TPlatformChoice {
    QString Platform;  // for QT_QPA_PLATFORM; empty: as Qt or the user has it
    QString Refusal;   // not empty: nothing to run on; the line to print
};

TPlatformChoice ChoosePlatform(const TPlatformEnvironment &environment);

// This process's environment; plugins are looked for where Qt looks
// (QT_PLUGIN_PATH, then Qt's own plugin folder).
TPlatformEnvironment ThisPlatformEnvironment();

// The line for a platform that was chosen but did not start, naming what is
// missing: the X server, the Wayland socket, or the plugin. pluginLoaded:
// the platform's plugin loaded and spoke on its own logging category
// (qt.qpa.xcb, qt.qpa.wayland), so it could not reach the display.
QString PlatformFailureLine(const QString &platform, const TPlatformEnvironment &environment,
                            bool pluginLoaded);

// Qt's notice that XDG_RUNTIME_DIR is not set (as for root without a login
// session): Qt makes its own runtime folder then, and the program needs
// nothing more, so the notice is not shown.
bool IsRuntimeFolderNotice(const QString &message);

// Before the QApplication is made: sets QT_QPA_PLATFORM as chosen and, until
// DisplayPlatformStarted, turns Qt's fatal "no platform plugin could be
// initialized" into the one line and exit status 1. Returns 1, the line
// printed, when there is nothing to run on.
std::optional<int> PrepareDisplayPlatform();
// Once the QApplication exists: the messages held back go out, and Qt's
// messages go where they went before, but for the runtime-folder notice.
void DisplayPlatformStarted();

#pragma once
// Real input through the X server: the pointer and keyboard are moved by the
// XTest extension, so the program under test gets them exactly as from a
// user (Qt's modal blocking and mouse grabs take part). Also reads what a
// user sees: window names, window geometry, pixels, the clipboard.
//
// Every wait has a deadline and blocks on the X connection between checks.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

using XWindowId = unsigned long;

class XDriver {
public:
    explicit XDriver(const QString &display);
    ~XDriver();
    XDriver(const XDriver &) = delete;
    XDriver &operator=(const XDriver &) = delete;

    // Connected, and the server has XTest.
    bool isReady() const { return FReady; }
    QString errorText() const { return FError; }

    // --- windows ---
    // A mapped top-level window whose name (_NET_WM_NAME, else WM_NAME) is
    // exactly `name`, or starts with it when `prefix` is set.
    std::optional<XWindowId> findWindow(const QString &name, bool prefix = false);
    std::optional<XWindowId> waitForWindow(const QString &name, int timeoutMs, bool prefix = false);
    bool waitForNoWindow(const QString &name, int timeoutMs, bool prefix = false);
    // The window's two names as xprop reads them (UTF-8 text of WM_NAME and
    // _NET_WM_NAME); empty when unset.
    QString wmName(XWindowId window);
    QString netWmName(XWindowId window);
    // Raises the window and gives it the keyboard, as a window manager does
    // with a window that appears (the virtual display runs none).
    void activate(XWindowId window);
    // The window's area on the screen (root coordinates).
    QRect geometry(XWindowId window);

    // --- input ---
    void moveTo(XWindowId window, QPoint windowPos);
    void press(int button = 1);
    void release(int button = 1);
    void click(XWindowId window, QPoint windowPos, int button = 1);
    void doubleClick(XWindowId window, QPoint windowPos);
    // A key by its keysym name ("Tab", "Return", "Escape", "space", "a"),
    // with modifiers held around it ("Shift_L", "Control_L").
    void key(const char *keysymName, std::initializer_list<const char *> modifiers = {});
    // Printable ASCII, with Shift where the keyboard map needs it.
    void type(const QString &text);

    // --- what the user sees ---
    QImage grab(XWindowId window, QRect area);
    QImage grab(XWindowId window);
    QImage grabScreen();
    // Runs `copy` (the keys or clicks that copy something) and returns the
    // CLIPBOARD text its new owner hands over; nullopt when nothing took the
    // clipboard or answered before the deadline.
    std::optional<QString> copyText(const std::function<void()> &copy, int timeoutMs);

    // Runs `done` until it holds or the deadline passes; in between it waits
    // for X events, at most sliceMs at a time.
    bool waitUntil(const std::function<bool()> &done, int timeoutMs, int sliceMs = 50);

private:
    void sync();
    void waitForEvents(int timeoutMs);
    QString textProperty(XWindowId window, const char *property);

    struct _XDisplay *FDisplay = nullptr;
    XWindowId FRoot = 0;
    XWindowId FRequestor = 0;  // receives the clipboard's answer
    bool FReady = false;
    QString FError;
};

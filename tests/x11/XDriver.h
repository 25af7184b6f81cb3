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

using TXWindowId = unsigned long;

class TXDriver {
public:
    explicit TXDriver(const QString &display);
    ~TXDriver();
    TXDriver(const TXDriver &) = delete;
    TXDriver &operator=(const TXDriver &) = delete;

    // Connected, and the server has XTest.
    bool IsReady() const { return FReady; }
    QString ErrorText() const { return FError; }

    // --- windows ---
    // A mapped top-level window whose name (_NET_WM_NAME, else WM_NAME) is
    // exactly `name`, or starts with it when `prefix` is set.
    std::optional<TXWindowId> FindWindow(const QString &name, bool prefix = false);
    std::optional<TXWindowId> WaitForWindow(const QString &name, int timeoutMs, bool prefix = false);
    bool WaitForNoWindow(const QString &name, int timeoutMs, bool prefix = false);
    // The window's two names as xprop reads them (UTF-8 text of WM_NAME and
    // _NET_WM_NAME); empty when unset.
    QString WmName(TXWindowId window);
    QString NetWmName(TXWindowId window);
    // Raises the window and gives it the keyboard, as a window manager does
    // with a window that appears (the virtual display runs none, unless a
    // test asks for the framing one).
    void Activate(TXWindowId window);
    // The window that has the keyboard now (0: none, or the pointer's).
    TXWindowId KeyboardWindow();
    // Waits until `window` has the keyboard, as its owner gives it.
    bool WaitForKeyboard(TXWindowId window, int timeoutMs);
    // The window's area on the screen (root coordinates).
    QRect Geometry(TXWindowId window);
    // The area of the frame a window manager put around it; the window's
    // own without one.
    QRect FrameGeometry(TXWindowId window);

    // Closes the connection of the client that owns the window, as a window
    // manager's kill does.
    void KillClient(TXWindowId window);

    // --- input ---
    void MoveTo(TXWindowId window, QPoint windowPos);
    void Press(int button = 1);
    void Release(int button = 1);
    void Click(TXWindowId window, QPoint windowPos, int button = 1);
    void DoubleClick(TXWindowId window, QPoint windowPos);
    // A key by its keysym name ("Tab", "Return", "Escape", "space", "a"),
    // with modifiers held around it ("Shift_L", "Control_L").
    void Key(const char *keysymName, std::initializer_list<const char *> modifiers = {});
    // Printable ASCII, with Shift where the keyboard map needs it.
    void Type(const QString &text);

    // --- what the user sees ---
    QImage Grab(TXWindowId window, QRect area);
    QImage Grab(TXWindowId window);
    QImage GrabScreen();
    // Runs `copy` (the keys or clicks that copy something) and returns the
    // CLIPBOARD text its new owner hands over; nullopt when nothing took the
    // clipboard or answered before the deadline.
    std::optional<QString> CopyText(const std::function<void()> &copy, int timeoutMs);

    // Runs `done` until it holds or the deadline passes; in between it waits
    // for X events, at most sliceMs at a time.
    bool WaitUntil(const std::function<bool()> &done, int timeoutMs, int sliceMs = 50);

private:
    void Sync();
    void WaitForEvents(int timeoutMs);
    QString TextProperty(TXWindowId window, const char *property);
    QString ShownName(TXWindowId window);
    // The window itself, or the frame around it: the root's child it lies in.
    TXWindowId TopLevel(TXWindowId window);

    struct _XDisplay *FDisplay = nullptr;
    TXWindowId FRoot = 0;
    TXWindowId FRequestor = 0;  // receives the clipboard's answer
    bool FReady = false;
    QString FError;
};

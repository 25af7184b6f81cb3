/*
 * Drives and observes a program through one Xlib connection: window names and trees are queried,
 * input is injected with XTest, and pixels and the clipboard are read back. Input and focus
 * requests end in a round trip to the server, so they have been processed there before the caller
 * goes on, though the program may still have to react. Waiting for that reaction goes through
 * WaitUntil, which repeats a query and uses X events merely as wake-up signals. X errors are
 * swallowed for the whole process, so failures surface as empty results. The object must report
 * IsReady before its other operations are used.
 */
#include "tests/x11/XDriver.h"

#include <QDeadlineTimer>

#include <poll.h>

#include <algorithm>
#include <vector>

// Xlib's macros (None, Bool, Status, ...) clash with Qt's names: its headers
// come last, in this file only.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

// Upper bound on one poll while CopyText waits for the clipboard's answer, so its deadline is
// looked at again in between.
constexpr int EventWaitSliceMs = 50;

// Windows come and go while they are looked at: a request about one that has
// just gone fails, and the caller sees an empty answer instead.
int IgnoreXError(Display *, XErrorEvent *)
{
    // Xlib ignores this value; what matters is returning at all, because the default handler ends
    // the process.
    return 0;
}

}  // namespace

TXDriver::TXDriver(const QString &display)
{
    // The handler belongs to the process, not to this connection, so it also covers other Xlib
    // connections opened in the same process.
    XSetErrorHandler(IgnoreXError);
    FDisplay = XOpenDisplay(display.toLocal8Bit().constData());
    if (!FDisplay) {
        FError = QStringLiteral("cannot connect to X display ") + display;
        return;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(FDisplay, &event, &error, &major, &minor)) {
        FError = QStringLiteral("the X server has no XTest extension");
        return;
    }
    FRoot = DefaultRootWindow(FDisplay);
    // Windows that appear or go wake a wait at once.
    XSelectInput(FDisplay, FRoot, SubstructureNotifyMask);
    // This 1x1 window is never mapped. It exists so that CopyText has a window that can own the
    // clipboard and receive the converted text.
    FRequestor = XCreateSimpleWindow(FDisplay, FRoot, 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(FDisplay, FRequestor, PropertyChangeMask);
    Sync();
    // Set last: an early return above leaves the driver not ready, with the reason in FError,
    // while the destructor still closes a connection that was opened.
    FReady = true;
}

TXDriver::~TXDriver()
{
    if (FDisplay) {
        if (FRequestor)
            XDestroyWindow(FDisplay, FRequestor);
        XCloseDisplay(FDisplay);
    }
}

void TXDriver::Sync()
{
    // False keeps the events already queued; the call returns once the server has handled all
    // earlier requests, with their errors delivered.
    XSync(FDisplay, False);
}

void TXDriver::WaitForEvents(int timeoutMs)
{
    XFlush(FDisplay);
    // Events that Xlib has already read no longer make the socket readable, so polling without
    // this check could sleep although something is waiting.
    if (XPending(FDisplay) == 0) {
        pollfd descriptor{ConnectionNumber(FDisplay), POLLIN, 0};
        poll(&descriptor, 1, std::max(0, timeoutMs));
    }
    // The events are thrown away, since here they only end the sleep. Code that needs a particular
    // event, as CopyText does, must therefore fetch it in a loop of its own.
    while (XPending(FDisplay) > 0) {
        XEvent event;
        XNextEvent(FDisplay, &event);
    }
}

bool TXDriver::WaitUntil(const std::function<bool()> &done, int timeoutMs, int sliceMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // The condition is tested before the deadline, so it runs at least once even with a
        // timeout of 0, and once more after the last sleep. With 120 ms, slices of 50 and no
        // events, the sleeps are about 50, 50 and 20 ms.
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        WaitForEvents(static_cast<int>(std::min<qint64>(sliceMs, deadline.remainingTime())));
    }
}

// --- windows ---

QString TXDriver::TextProperty(TXWindowId window, const char *property)
{
    const Atom name = XInternAtom(FDisplay, property, False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // Up to 256 KiB: names, and the status log with a package's longest notes.
    if (XGetWindowProperty(FDisplay, window, name, 0, 65536, False, AnyPropertyType, &type, &format, &count,
                           &after, &data)
            != Success
        || !data)
        return {};
    QString text;
    // Text properties have 8-bit items; another format yields an empty string, but the data is
    // still freed below.
    if (format == 8) {
        const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(count));
        // The STRING type is Latin-1 by X convention; every other type is taken as UTF-8.
        text = type == XA_STRING ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
    }
    XFree(data);
    return text;
}

QString TXDriver::WmName(TXWindowId window)
{
    return TextProperty(window, "WM_NAME");
}

QString TXDriver::NetWmName(TXWindowId window)
{
    return TextProperty(window, "_NET_WM_NAME");
}

QString TXDriver::ShownName(TXWindowId window)
{
    const QString shown = NetWmName(window);
    return shown.isEmpty() ? WmName(window) : shown;
}

namespace {

// Copies the direct children into a vector and frees Xlib's list, so callers own nothing of
// Xlib's. The order is the stacking order, bottom first; a window that has gone gives an empty
// vector.
std::vector<Window> Children(Display *display, Window window)
{
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    std::vector<Window> all;
    if (XQueryTree(display, window, &root, &parent, &children, &count) && children)
        all.assign(children, children + count);
    if (children)
        XFree(children);
    return all;
}

}  // namespace

std::optional<TXWindowId> TXDriver::FindWindow(const QString &name, bool prefix)
{
    // A window manager's frame has no name: the window is its child.
    for (const Window top : Children(FDisplay, FRoot)) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(FDisplay, top, &attributes) || attributes.map_state != IsViewable)
            continue;
        // A named top window is the only candidate; its children are examined only when it has no
        // name. The search goes one level down, so a client nested deeper in a frame is not found.
        std::vector<Window> candidates{top};
        if (ShownName(top).isEmpty())
            candidates = Children(FDisplay, top);
        for (const Window window : candidates) {
            const QString shown = ShownName(window);
            if (XGetWindowAttributes(FDisplay, window, &attributes) && attributes.map_state == IsViewable
                && (prefix ? shown.startsWith(name) : shown == name))
                return window;
        }
    }
    return std::nullopt;
}

// Climbs parent by parent until the next one is the root. For a client inside a frame, the first
// query yields the frame and the second yields the root, so the frame is returned. If a window
// vanishes on the way, the last one reached is the answer.
TXWindowId TXDriver::TopLevel(TXWindowId window)
{
    for (;;) {
        Window root = 0, parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(FDisplay, window, &root, &parent, &children, &count))
            return window;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            return window;
        window = parent;
    }
}

QRect TXDriver::FrameGeometry(TXWindowId window)
{
    return Geometry(TopLevel(window));
}

std::optional<TXWindowId> TXDriver::WaitForWindow(const QString &name, int timeoutMs, bool prefix)
{
    std::optional<TXWindowId> found;
    // The lambda stores each attempt in found, so after a timeout it holds the last, empty result.
    WaitUntil([&] { return (found = FindWindow(name, prefix)).has_value(); }, timeoutMs);
    return found;
}

bool TXDriver::WaitForNoWindow(const QString &name, int timeoutMs, bool prefix)
{
    return WaitUntil([&] { return !FindWindow(name, prefix); }, timeoutMs);
}

void TXDriver::KillClient(TXWindowId window)
{
    XKillClient(FDisplay, window);
    Sync();
}

void TXDriver::Activate(TXWindowId window)
{
    // Stacking applies to the root's children, so the frame is raised, while the focus goes to the
    // client window itself. The window must be viewable by then, or the server rejects the focus
    // request and the keyboard stays where it was.
    XRaiseWindow(FDisplay, TopLevel(window));
    XSetInputFocus(FDisplay, window, RevertToPointerRoot, CurrentTime);
    Sync();
}

TXWindowId TXDriver::KeyboardWindow()
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(FDisplay, &focus, &revert);
    // PointerRoot is a special value, not a window; it is folded into 0, which already means no
    // focus.
    return focus == PointerRoot ? 0 : focus;
}

bool TXDriver::WaitForKeyboard(TXWindowId window, int timeoutMs)
{
    return WaitUntil([&] { return KeyboardWindow() == window; }, timeoutMs);
}

QRect TXDriver::Geometry(TXWindowId window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(FDisplay, window, &attributes))
        return {};
    int x = 0, y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, which is the frame when there is one.
    // Translating the window's own origin gives screen coordinates: a borderless client at (4, 24)
    // in a borderless frame at (100, 50) yields (104, 74).
    XTranslateCoordinates(FDisplay, window, FRoot, 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

// --- input ---

void TXDriver::MoveTo(TXWindowId window, QPoint windowPos)
{
    // XTest takes screen positions: with the window at (10, 20), the point (567, 141) becomes
    // (577, 161).
    const QPoint at = Geometry(window).topLeft() + windowPos;
    XTestFakeMotionEvent(FDisplay, DefaultScreen(FDisplay), at.x(), at.y(), CurrentTime);
    Sync();
}

void TXDriver::Press(int button)
{
    // The button acts wherever the pointer is, so MoveTo has to come first.
    XTestFakeButtonEvent(FDisplay, static_cast<unsigned int>(button), True, CurrentTime);
    Sync();
}

void TXDriver::Release(int button)
{
    XTestFakeButtonEvent(FDisplay, static_cast<unsigned int>(button), False, CurrentTime);
    Sync();
}

void TXDriver::Click(TXWindowId window, QPoint windowPos, int button)
{
    MoveTo(window, windowPos);
    Press(button);
    Release(button);
}

void TXDriver::DoubleClick(TXWindowId window, QPoint windowPos)
{
    MoveTo(window, windowPos);
    for (int i = 0; i < 2; ++i) {
        Press();
        Release();
    }
}

void TXDriver::Key(const char *keysymName, std::initializer_list<const char *> modifiers)
{
    auto codeOf = [this](const char *name) { return XKeysymToKeycode(FDisplay, XStringToKeysym(name)); };
    for (const char *modifier : modifiers)
        XTestFakeKeyEvent(FDisplay, codeOf(modifier), True, CurrentTime);
    XTestFakeKeyEvent(FDisplay, codeOf(keysymName), True, CurrentTime);
    XTestFakeKeyEvent(FDisplay, codeOf(keysymName), False, CurrentTime);
    // Modifiers are let go in reverse order, as nested keys would be: Tab with Shift_L gives Shift
    // down, Tab down, Tab up, Shift up.
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it)
        XTestFakeKeyEvent(FDisplay, codeOf(*it), False, CurrentTime);
    Sync();
}

void TXDriver::Type(const QString &text)
{
    const KeyCode shift = XKeysymToKeycode(FDisplay, XK_Shift_L);
    for (const QChar character : text) {
        // Printable Latin-1 characters are their own keysyms.
        const auto symbol = static_cast<KeySym>(character.unicode());
        const KeyCode code = XKeysymToKeycode(FDisplay, symbol);
        // A character without a key in the current map is left out and typing goes on.
        if (code == 0)
            continue;
        // Compares with the key's symbol without Shift. Where a key carries a and A, typing A
        // finds a here and holds Shift, while typing a does not.
        const bool shifted = XkbKeycodeToKeysym(FDisplay, code, 0, 0) != symbol;
        if (shifted)
            XTestFakeKeyEvent(FDisplay, shift, True, CurrentTime);
        XTestFakeKeyEvent(FDisplay, code, True, CurrentTime);
        XTestFakeKeyEvent(FDisplay, code, False, CurrentTime);
        if (shifted)
            XTestFakeKeyEvent(FDisplay, shift, False, CurrentTime);
    }
    Sync();
}

// --- what the user sees ---

QImage TXDriver::Grab(TXWindowId window, QRect area)
{
    XImage *image = XGetImage(FDisplay, window, area.x(), area.y(), static_cast<unsigned int>(area.width()),
                              static_cast<unsigned int>(area.height()), AllPlanes, ZPixmap);
    // The server refuses an area that reaches outside the window, or a window that is not
    // viewable; the result is then a null image.
    if (!image)
        return {};
    QImage picture(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            // The pixel is read as 0xRRGGBB, which presumes a true-colour visual of that layout:
            // 0xFF8000 becomes red 255, green 128, blue 0.
            const unsigned long pixel = XGetPixel(image, x, y);
            line[x] = qRgb(static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
                           static_cast<int>(pixel & 0xFF));
        }
    }
    XDestroyImage(image);
    return picture;
}

QImage TXDriver::Grab(TXWindowId window)
{
    return Grab(window, QRect(QPoint(0, 0), Geometry(window).size()));
}

QImage TXDriver::GrabScreen()
{
    return Grab(FRoot);
}

std::optional<QString> TXDriver::CopyText(const std::function<void()> &copy, int timeoutMs)
{
    const Atom clipboard = XInternAtom(FDisplay, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(FDisplay, "UTF8_STRING", False);
    const Atom target = XInternAtom(FDisplay, "KORVANA_CLIPBOARD", False);
    const QDeadlineTimer deadline(timeoutMs);
    // Held by us first: a new owner shows that the copy has happened.
    XSetSelectionOwner(FDisplay, clipboard, FRequestor, CurrentTime);
    // The claim must be in force before copy runs; arriving after the program's own claim, it
    // would take the clipboard back.
    Sync();
    copy();
    if (!WaitUntil([&] { return XGetSelectionOwner(FDisplay, clipboard) != FRequestor; },
                   static_cast<int>(deadline.remainingTime())))
        return std::nullopt;
    // Removes any earlier answer, so the text read below can come only from this conversion.
    XDeleteProperty(FDisplay, FRequestor, target);
    XConvertSelection(FDisplay, clipboard, utf8, target, FRequestor, CurrentTime);
    XFlush(FDisplay);

    for (;;) {
        XEvent event;
        // Takes only the answer addressed to this window out of the queue. WaitUntil cannot be
        // used here, because it would discard that event.
        if (XCheckTypedWindowEvent(FDisplay, FRequestor, SelectionNotify, &event)) {
            if (event.xselection.property == 0)
                return std::nullopt;  // the owner refused, or there is none
            const QString text = TextProperty(FRequestor, "KORVANA_CLIPBOARD");
            XDeleteProperty(FDisplay, FRequestor, target);
            return text;
        }
        if (deadline.hasExpired())
            return std::nullopt;
        pollfd descriptor{ConnectionNumber(FDisplay), POLLIN, 0};
        if (XPending(FDisplay) == 0)
            poll(&descriptor, 1,
                 static_cast<int>(std::min<qint64>(EventWaitSliceMs, deadline.remainingTime())));
        // Moves what has arrived on the socket into Xlib's queue for the check at the top of the
        // loop.
        XEventsQueued(FDisplay, QueuedAfterReading);
    }
}

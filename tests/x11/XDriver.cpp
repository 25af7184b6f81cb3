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

constexpr int EventWaitSliceMs = 50;

// Windows come and go while they are looked at: a request about one that has
// just gone fails, and the caller sees an empty answer instead.
int IgnoreXError(Display *, XErrorEvent *)
{
    return 0;
}

} // namespace

XDriver::XDriver(const QString &display)
{
    XSetErrorHandler(IgnoreXError);
    m_display = XOpenDisplay(display.toLocal8Bit().constData());
    if (!m_display) {
        m_error = QStringLiteral("cannot connect to X display ") + display;
        return;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(m_display, &event, &error, &major, &minor)) {
        m_error = QStringLiteral("the X server has no XTest extension");
        return;
    }
    m_root = DefaultRootWindow(m_display);
    // Windows that appear or go wake a wait at once.
    XSelectInput(m_display, m_root, SubstructureNotifyMask);
    m_requestor = XCreateSimpleWindow(m_display, m_root, 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(m_display, m_requestor, PropertyChangeMask);
    sync();
    m_ready = true;
}

XDriver::~XDriver()
{
    if (m_display) {
        if (m_requestor)
            XDestroyWindow(m_display, m_requestor);
        XCloseDisplay(m_display);
    }
}

void XDriver::sync()
{
    XSync(m_display, False);
}

void XDriver::waitForEvents(int timeoutMs)
{
    XFlush(m_display);
    if (XPending(m_display) == 0) {
        pollfd descriptor{ConnectionNumber(m_display), POLLIN, 0};
        poll(&descriptor, 1, std::max(0, timeoutMs));
    }
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
    }
}

bool XDriver::waitUntil(const std::function<bool()> &done, int timeoutMs, int sliceMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        waitForEvents(static_cast<int>(std::min<qint64>(sliceMs, deadline.remainingTime())));
    }
}

// --- windows ---

QString XDriver::textProperty(XWindowId window, const char *property)
{
    const Atom name = XInternAtom(m_display, property, False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // Up to 256 KiB: names, and the status log with a package's longest notes.
    if (XGetWindowProperty(m_display, window, name, 0, 65536, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) != Success || !data)
        return {};
    QString text;
    if (format == 8) {
        const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(count));
        text = type == XA_STRING ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
    }
    XFree(data);
    return text;
}

QString XDriver::wmName(XWindowId window)
{
    return textProperty(window, "WM_NAME");
}

QString XDriver::netWmName(XWindowId window)
{
    return textProperty(window, "_NET_WM_NAME");
}

std::optional<XWindowId> XDriver::findWindow(const QString &name, bool prefix)
{
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, m_root, &root, &parent, &children, &count))
        return std::nullopt;
    std::optional<XWindowId> found;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, children[i], &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        QString shown = netWmName(children[i]);
        if (shown.isEmpty())
            shown = wmName(children[i]);
        if (prefix ? shown.startsWith(name) : shown == name)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

std::optional<XWindowId> XDriver::waitForWindow(const QString &name, int timeoutMs, bool prefix)
{
    std::optional<XWindowId> found;
    waitUntil([&] { return (found = findWindow(name, prefix)).has_value(); }, timeoutMs);
    return found;
}

bool XDriver::waitForNoWindow(const QString &name, int timeoutMs, bool prefix)
{
    return waitUntil([&] { return !findWindow(name, prefix); }, timeoutMs);
}

void XDriver::activate(XWindowId window)
{
    XRaiseWindow(m_display, window);
    XSetInputFocus(m_display, window, RevertToPointerRoot, CurrentTime);
    sync();
}

QRect XDriver::geometry(XWindowId window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_display, window, &attributes))
        return {};
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(m_display, window, m_root, 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

// --- input ---

void XDriver::moveTo(XWindowId window, QPoint windowPos)
{
    const QPoint at = geometry(window).topLeft() + windowPos;
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), at.x(), at.y(), CurrentTime);
    sync();
}

void XDriver::press(int button)
{
    XTestFakeButtonEvent(m_display, static_cast<unsigned int>(button), True, CurrentTime);
    sync();
}

void XDriver::release(int button)
{
    XTestFakeButtonEvent(m_display, static_cast<unsigned int>(button), False, CurrentTime);
    sync();
}

void XDriver::click(XWindowId window, QPoint windowPos, int button)
{
    moveTo(window, windowPos);
    press(button);
    release(button);
}

void XDriver::doubleClick(XWindowId window, QPoint windowPos)
{
    moveTo(window, windowPos);
    for (int i = 0; i < 2; ++i) {
        press();
        release();
    }
}

void XDriver::key(const char *keysymName, std::initializer_list<const char *> modifiers)
{
    auto codeOf = [this](const char *name) {
        return XKeysymToKeycode(m_display, XStringToKeysym(name));
    };
    for (const char *modifier : modifiers)
        XTestFakeKeyEvent(m_display, codeOf(modifier), True, CurrentTime);
    XTestFakeKeyEvent(m_display, codeOf(keysymName), True, CurrentTime);
    XTestFakeKeyEvent(m_display, codeOf(keysymName), False, CurrentTime);
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it)
        XTestFakeKeyEvent(m_display, codeOf(*it), False, CurrentTime);
    sync();
}

void XDriver::type(const QString &text)
{
    const KeyCode shift = XKeysymToKeycode(m_display, XK_Shift_L);
    for (const QChar character : text) {
        // Printable Latin-1 characters are their own keysyms.
        const auto symbol = static_cast<KeySym>(character.unicode());
        const KeyCode code = XKeysymToKeycode(m_display, symbol);
        if (code == 0)
            continue;
        const bool shifted = XkbKeycodeToKeysym(m_display, code, 0, 0) != symbol;
        if (shifted)
            XTestFakeKeyEvent(m_display, shift, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        if (shifted)
            XTestFakeKeyEvent(m_display, shift, False, CurrentTime);
    }
    sync();
}

// --- what the user sees ---

QImage XDriver::grab(XWindowId window, QRect area)
{
    XImage *image = XGetImage(m_display, window, area.x(), area.y(),
                              static_cast<unsigned int>(area.width()),
                              static_cast<unsigned int>(area.height()), AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage picture(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            line[x] = qRgb(static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
                           static_cast<int>(pixel & 0xFF));
        }
    }
    XDestroyImage(image);
    return picture;
}

QImage XDriver::grab(XWindowId window)
{
    return grab(window, QRect(QPoint(0, 0), geometry(window).size()));
}

QImage XDriver::grabScreen()
{
    return grab(m_root);
}

std::optional<QString> XDriver::copyText(const std::function<void()> &copy, int timeoutMs)
{
    const Atom clipboard = XInternAtom(m_display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    const Atom target = XInternAtom(m_display, "KORVANA_CLIPBOARD", False);
    const QDeadlineTimer deadline(timeoutMs);
    // Held by us first: a new owner shows that the copy has happened.
    XSetSelectionOwner(m_display, clipboard, m_requestor, CurrentTime);
    sync();
    copy();
    if (!waitUntil([&] { return XGetSelectionOwner(m_display, clipboard) != m_requestor; },
                   static_cast<int>(deadline.remainingTime())))
        return std::nullopt;
    XDeleteProperty(m_display, m_requestor, target);
    XConvertSelection(m_display, clipboard, utf8, target, m_requestor, CurrentTime);
    XFlush(m_display);

    for (;;) {
        XEvent event;
        if (XCheckTypedWindowEvent(m_display, m_requestor, SelectionNotify, &event)) {
            if (event.xselection.property == 0)
                return std::nullopt;  // the owner refused, or there is none
            const QString text = textProperty(m_requestor, "KORVANA_CLIPBOARD");
            XDeleteProperty(m_display, m_requestor, target);
            return text;
        }
        if (deadline.hasExpired())
            return std::nullopt;
        pollfd descriptor{ConnectionNumber(m_display), POLLIN, 0};
        if (XPending(m_display) == 0)
            poll(&descriptor, 1, static_cast<int>(std::min<qint64>(EventWaitSliceMs, deadline.remainingTime())));
        XEventsQueued(m_display, QueuedAfterReading);
    }
}

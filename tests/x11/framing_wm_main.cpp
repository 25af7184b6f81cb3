// A window manager of the simplest kind, for the real-input suite: it puts
// a frame (a border and a title strip) around every top-level window that
// maps, places it as the window's gravity asks (ICCCM: north-west, the
// point is the frame's; static, the inside's), follows the window's moves
// and resizes, gives a window that maps the keyboard, and takes the frame
// away again when the window unmaps. Enough for the program to meet frames
// as on a desktop; it draws nothing and knows no _NET_ hints but
// _NET_FRAME_EXTENTS on each window. Prints "ready" once it manages the
// display (DISPLAY); ends when the display goes or it is told to.

#include <cstdio>
#include <map>

// Xlib's macros clash with other names: its headers come last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr int Border = 1;
constexpr int Title = 20;

bool RedirectRefused = false;

int NoteRedirectRefused(Display *, XErrorEvent *event)
{
    if (event->error_code == BadAccess)
        RedirectRefused = true;
    return 0;
}

// Windows come and go while they are handled.
int IgnoreError(Display *, XErrorEvent *)
{
    return 0;
}

struct TManaged {
    Window Frame = 0;
    int IgnoreUnmaps = 0;  // the unmaps our own reparenting causes
};

class TManager {
public:
    explicit TManager(Display *display) : FDisplay(display), FRoot(DefaultRootWindow(display)) {}

    void Handle(XEvent &event)
    {
        switch (event.type) {
        case MapRequest: Map(event.xmaprequest.window); break;
        case ConfigureRequest: Configure(event.xconfigurerequest); break;
        case UnmapNotify: Unmapped(event.xunmap); break;
        case DestroyNotify: Destroyed(event.xdestroywindow.window); break;
        default: break;
        }
    }

private:
    bool NorthWest(Window client)
    {
        XSizeHints hints{};
        long supplied = 0;
        if (!XGetWMNormalHints(FDisplay, client, &hints, &supplied) || !(hints.flags & PWinGravity))
            return true;  // ICCCM's default
        return hints.win_gravity != StaticGravity;
    }

    // Where the frame goes for a window that asks to be at (x, y).
    void FramePlace(Window client, int x, int y, int &frameX, int &frameY)
    {
        if (NorthWest(client)) {
            frameX = x;
            frameY = y;
        } else {
            frameX = x - Border;
            frameY = y - Title;
        }
    }

    // ICCCM 4.1.5: the window learns where it is on the root.
    void TellPlace(Window client, Window frame)
    {
        XWindowAttributes frameAttributes, clientAttributes;
        if (!XGetWindowAttributes(FDisplay, frame, &frameAttributes)
            || !XGetWindowAttributes(FDisplay, client, &clientAttributes))
            return;
        XEvent notify{};
        notify.xconfigure.type = ConfigureNotify;
        notify.xconfigure.event = client;
        notify.xconfigure.window = client;
        notify.xconfigure.x = frameAttributes.x + Border;
        notify.xconfigure.y = frameAttributes.y + Title;
        notify.xconfigure.width = clientAttributes.width;
        notify.xconfigure.height = clientAttributes.height;
        XSendEvent(FDisplay, client, False, StructureNotifyMask, &notify);
    }

    void SetExtents(Window client)
    {
        const long extents[4] = {Border, Border, Title, Border};
        XChangeProperty(FDisplay, client, XInternAtom(FDisplay, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char *>(extents), 4);
    }

    void Map(Window client)
    {
        if (FManaged.count(client)) {
            XMapWindow(FDisplay, client);
            return;
        }
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(FDisplay, client, &attributes) || attributes.override_redirect) {
            XMapWindow(FDisplay, client);
            return;
        }
        int frameX = 0, frameY = 0;
        FramePlace(client, attributes.x, attributes.y, frameX, frameY);
        const Window frame = XCreateSimpleWindow(
            FDisplay, FRoot, frameX, frameY, static_cast<unsigned>(attributes.width + 2 * Border),
            static_cast<unsigned>(attributes.height + Title + Border), 0, 0, 0x808080);
        XSelectInput(FDisplay, frame, SubstructureRedirectMask | SubstructureNotifyMask);
        XAddToSaveSet(FDisplay, client);
        XSetWindowBorderWidth(FDisplay, client, 0);
        TManaged &managed = FManaged[client];
        managed.Frame = frame;
        XReparentWindow(FDisplay, client, frame, Border, Title);
        SetExtents(client);
        XMapWindow(FDisplay, client);
        XMapRaised(FDisplay, frame);
        XSync(FDisplay, False);
        TellPlace(client, frame);
        XSetInputFocus(FDisplay, client, RevertToPointerRoot, CurrentTime);
    }

    void Configure(const XConfigureRequestEvent &request)
    {
        const auto found = FManaged.find(request.window);
        if (found == FManaged.end()) {
            XWindowChanges changes{
                request.x,     request.y,     request.width, request.height, request.border_width,
                request.above, request.detail};
            XConfigureWindow(FDisplay, request.window, static_cast<unsigned>(request.value_mask), &changes);
            return;
        }
        const Window frame = found->second.Frame;
        XWindowAttributes frameAttributes, clientAttributes;
        if (!XGetWindowAttributes(FDisplay, frame, &frameAttributes)
            || !XGetWindowAttributes(FDisplay, request.window, &clientAttributes))
            return;
        int width = clientAttributes.width, height = clientAttributes.height;
        if (request.value_mask & CWWidth)
            width = request.width;
        if (request.value_mask & CWHeight)
            height = request.height;
        int frameX = frameAttributes.x, frameY = frameAttributes.y;
        if (request.value_mask & (CWX | CWY)) {
            const int x = (request.value_mask & CWX) ? request.x : frameAttributes.x + Border;
            const int y = (request.value_mask & CWY) ? request.y : frameAttributes.y + Title;
            FramePlace(request.window, x, y, frameX, frameY);
        }
        XMoveResizeWindow(FDisplay, frame, frameX, frameY, static_cast<unsigned>(width + 2 * Border),
                          static_cast<unsigned>(height + Title + Border));
        XMoveResizeWindow(FDisplay, request.window, Border, Title, static_cast<unsigned>(width),
                          static_cast<unsigned>(height));
        XSync(FDisplay, False);
        TellPlace(request.window, frame);
    }

    void Unmapped(const XUnmapEvent &event)
    {
        const auto found = FManaged.find(event.window);
        if (found == FManaged.end() || event.event == FRoot)
            return;
        if (found->second.IgnoreUnmaps > 0) {
            --found->second.IgnoreUnmaps;
            return;
        }
        // Withdrawn: back to the root where its inside was, the frame gone.
        const Window frame = found->second.Frame;
        XWindowAttributes frameAttributes;
        if (XGetWindowAttributes(FDisplay, frame, &frameAttributes))
            XReparentWindow(FDisplay, event.window, FRoot, frameAttributes.x + Border,
                            frameAttributes.y + Title);
        XRemoveFromSaveSet(FDisplay, event.window);
        XDestroyWindow(FDisplay, frame);
        FManaged.erase(found);
    }

    void Destroyed(Window client)
    {
        const auto found = FManaged.find(client);
        if (found == FManaged.end())
            return;
        XDestroyWindow(FDisplay, found->second.Frame);
        FManaged.erase(found);
    }

    Display *FDisplay;
    Window FRoot;
    std::map<Window, TManaged> FManaged;
};

}  // namespace

int main()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("framing-wm: cannot connect to the display\n", stderr);
        return 1;
    }
    XSetErrorHandler(NoteRedirectRefused);
    XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display, False);
    XSetErrorHandler(IgnoreError);
    if (RedirectRefused) {
        std::fputs("framing-wm: another window manager holds the display\n", stderr);
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    TManager manager(display);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);  // blocks; the display's end ends the program
        manager.Handle(event);
    }
}

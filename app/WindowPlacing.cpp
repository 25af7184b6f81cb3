#include "app/WindowPlacing.h"

#include "app/OperatorWindow.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

QPoint FrameInside(const QRect &frame, const QRect &area)
{
    int left = frame.left();
    int top = frame.top();
    left -= std::max(0, frame.right() - area.right());
    top -= std::max(0, frame.bottom() - area.bottom());
    return {std::max(left, area.left()), std::max(top, area.top())};
}

namespace {

const char *const SettlingProperty = "korvanaFrameSettling";

// The frame the window manager puts around a window: known once it has
// framed this window, until then the one it put around another. Asked of
// the window system each time (Qt's own copy in the widget lags behind).
QMargins FrameMargins(const QWidget *window)
{
    const auto margins = [](const QWidget *framed) {
        const QWindow *handle = framed->windowHandle();
        return handle ? handle->frameMargins() : QMargins();
    };
    const QMargins own = margins(window);
    if (!own.isNull())
        return own;
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        if (other != window && other->isVisible() && IsOperatorWindow(other) && !margins(other).isNull())
            return margins(other);
    }
    return {};
}

// Moves the window's frame inside its screen; true when it had to.
bool FitOnScreen(QWidget *window)
{
    const QMargins margins = FrameMargins(window);
    const QRect frame(window->pos(), window->size().grownBy(margins));
    QScreen *screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return false;
    const QPoint place = FrameInside(frame, screen->availableGeometry());
    if (place == frame.topLeft())
        return false;
    // Once the window manager has framed this window, Qt's copy of where its
    // inside sits may still be the place from before the frame: move() goes by
    // that copy and would put the frame higher by the frame's own top. The
    // inside's own place, by the frame the window system reports, is exact.
    const QWindow *handle = window->windowHandle();
    const QMargins own = handle ? handle->frameMargins() : QMargins();
    if (own.isNull())
        window->move(place);
    else
        window->setGeometry(QRect(place + QPoint(own.left(), own.top()), window->size()));
    return true;
}

class TScreenKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Show && type != QEvent::Paint) || !watched->isWidgetType())
            return false;
        auto *window = static_cast<QWidget *>(watched);
        if (!IsOperatorWindow(window))
            return false;
        if (type == QEvent::Show && !event->spontaneous()) {
            // Before the window maps: its own code has placed it by now.
            FitOnScreen(window);
            window->setProperty(SettlingProperty, true);
        } else if (type == QEvent::Paint && window->property(SettlingProperty).toBool()) {
            // Its first paint: it is on the screen, inside the frame a window
            // manager put around it by then, which may stick out where none did.
            window->setProperty(SettlingProperty, false);
            FitOnScreen(window);
        }
        return false;
    }
};

}  // namespace

void KeepWindowsOnScreen()
{
    auto *application = QCoreApplication::instance();
    application->installEventFilter(new TScreenKeeper(application));
}

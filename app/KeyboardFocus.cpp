#include "app/KeyboardFocus.h"

#include "app/OperatorWindow.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

class TKeyboardFollower : public QObject {
public:
    TKeyboardFollower(QWidget *mainWindow, QObject *parent) : QObject(parent), FMain(mainWindow) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A minimised or restored window changes nothing; Qt's own shows and hides do.
        if ((event->type() != QEvent::Show && event->type() != QEvent::Hide) || event->spontaneous()
            || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (!IsOperatorWindow(widget))
            return false;
        if (event->type() == QEvent::Show)
            Activate(widget);
        else if (widget != FMain)
            Activate(nullptr);
        return false;
    }

private:
    // After the event: a shown window is mapped by then (or its activation
    // waits for the map), a closed dialog has left the modal stack.
    void Activate(QWidget *window)
    {
        QPointer<QWidget> target = window;
        QTimer::singleShot(0, this, [this, target, shown = window != nullptr] {
            QWidget *next = shown ? target.data() : QApplication::activeModalWidget();
            if (!next)
                next = FMain.data();
            if (next && next->isVisible())
                next->activateWindow();
        });
    }

    QPointer<QWidget> FMain;
};

}  // namespace

void KeepKeyboardWithWindows(QWidget *mainWindow)
{
    auto *application = QCoreApplication::instance();
    application->installEventFilter(new TKeyboardFollower(mainWindow, application));
}

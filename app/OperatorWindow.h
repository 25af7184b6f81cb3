#pragma once
// The windows the operator works in: the main window and the dialogs. The
// keyboard follows them and the screen fit places them; pop-ups, menus and
// tips are Qt's own.

#include <QWidget>

inline bool IsOperatorWindow(const QWidget *widget)
{
    if (!widget->isWindow())
        return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

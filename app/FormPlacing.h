#pragma once
// Placing the designed controls of a form: object name and geometry as the
// form resource has them, the skin's pictures, and the form's font.

#include "app/PictureImage.h"

#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QRect>
#include <QString>

#include <array>
#include <utility>

class QAction;
class QMenu;

// "MS Sans Serif" at pixels, or the nearest sans-serif face here.
QFont SansSerif(int pixels, bool bold = false);

// The designed sizes were measured in a font that may be missing here: a
// caption that does not fit gets a smaller size of the same face.
void FitFontToWidth(QLabel *label);

template <class Widget>
Widget *Place(Widget *widget, const char *name, int left, int top, int width, int height)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// An image of a picture button (it reports the mouse), shown or hidden.
TPictureImage *Picture(QWidget *parent, const char *name, int left, int top, int width, int height,
                       const QImage &picture, bool visible);

// A picture that only shows, drawn from its top left corner.
QLabel *StillPicture(QWidget *parent, const char *name, int left, int top, int width, int height,
                     const QImage &picture);

// One colour of a widget's palette.
void SetPaletteColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour);

// Sets the caption and sizes the label to it like an auto-sized label:
// right-aligned, it grows to the left from its designed place, never below
// its designed width.
void SetAutoSizedCaption(QLabel *label, const QString &caption, const QRect &designed);

// A pop-up menu with one item per (field, object name), captioned "COM1" on.
QMenu *PortMenu(QWidget *parent, const char *name,
                const std::array<std::pair<QAction **, const char *>, 4> &items);

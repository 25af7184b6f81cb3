#pragma once
// Drawing helpers shared by the pictures.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <QString>

class QPainter;

namespace painting {

// A transparent canvas to paint on with full alpha precision.
QImage NewCanvas(QSize size);

// The picture as stored: 24-bit RGB without alpha.
QImage ToRgb(const QImage &image);

// DejaVu Sans at a pixel size; Qt falls back to another sans face when the
// family is missing, so a picture never fails for lack of a font.
QFont SansFont(int pixelSize, QFont::Weight weight = QFont::Bold);

// The outline of a text, its glyph box centred on a point.
QPainterPath CenteredText(const QString &text, const QFont &font, QPointF centre);

// Softens a premultiplied ARGB image in place (repeated box blur, close to Gaussian).
void Blur(QImage &image, int radius, int passes = 3);

// A soft halo of the shape in a colour, painted under whatever comes next.
void PaintGlow(QPainter &painter, const QPainterPath &shape, QColor colour, int radius, int layers = 2);

// Raised relief of a shape: light edge up-left, shadow down-right, face on top.
void PaintEmbossed(QPainter &painter, const QPainterPath &shape, QColor face);

// Two-tone frame around a rectangle, `width` pixels thick; raised when `raised`.
void PaintBevel(QPainter &painter, const QRect &rect, int width, bool raised);

}  // namespace painting

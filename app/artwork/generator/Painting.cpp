/*
 * Shared drawing steps for the pictures: canvases, text outlines, blur, glow and relief. Glow is
 * made by painting a shape on a canvas of its own, blurring that and drawing it onto the caller's
 * painter. The relief helpers save and restore the painter, and the glow only draws an image with
 * it, so callers keep their pen, brush and hints.
 */
#include "app/artwork/generator/Painting.h"

#include "app/artwork/generator/Palette.h"

#include <QPainter>

#include <algorithm>
#include <vector>

namespace painting {

QImage NewCanvas(QSize size)
{
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    return canvas;
}

QImage ToRgb(const QImage &image)
{
    return image.convertToFormat(QImage::Format_RGB888);
}

QFont SansFont(int pixelSize, QFont::Weight weight)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    // A pixel size, unlike a point size, does not depend on the screen's resolution, so the
    // lettering keeps its proportion to the fixed layout.
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QPainterPath CenteredText(const QString &text, const QFont &font, QPointF centre)
{
    QPainterPath path;
    path.addText(0, 0, font, text);
    // Centres the drawn outline, not the font's line box. An outline from (2, -17) to (50, 1) has
    // its centre at (26, -8); to centre it on (573, 45) it moves by (547, 53).
    return path.translated(centre - path.boundingRect().center());
}

namespace {

// One pass of a box filter along a line of `count` pixels `stride` apart;
// the edge pixels repeat beyond the ends.
void BoxLine(QRgb *first, int count, int stride, int radius, std::vector<QRgb> &copy)
{
    // The line is overwritten in place, so the averages must read from a copy; otherwise pixels
    // already softened would feed into their neighbours. The caller passes the buffer in, which
    // saves an allocation for each line.
    copy.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        copy[static_cast<std::size_t>(i)] = first[i * stride];
    const int span = 2 * radius + 1;
    for (int i = 0; i < count; ++i) {
        int a = 0, r = 0, g = 0, b = 0;
        for (int k = i - radius; k <= i + radius; ++k) {
            const QRgb px = copy[static_cast<std::size_t>(std::clamp(k, 0, count - 1))];
            a += qAlpha(px);
            r += qRed(px);
            g += qGreen(px);
            b += qBlue(px);
        }
        // With radius 1, alphas 0, 255, 0 become 85, 85, 85. All channels are summed and rounded
        // down alike, so no colour exceeds its alpha and the pixel stays valid as premultiplied.
        first[i * stride] = qRgba(r / span, g / span, b / span, a / span);
    }
}

}  // namespace

void Blur(QImage &image, int radius, int passes)
{
    if (radius <= 0 || image.isNull())
        return;
    // The passes read pixels as 32-bit QRgb values, so other formats have to be converted first.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = image.width();
    const int height = image.height();
    std::vector<QRgb> copy;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y)
            BoxLine(reinterpret_cast<QRgb *>(image.scanLine(y)), width, 1, radius, copy);
        auto *top = reinterpret_cast<QRgb *>(image.bits());
        // Distance between rows in pixels, taken from the real line length rather than the width.
        const int stride = static_cast<int>(image.bytesPerLine() / 4);
        for (int x = 0; x < width; ++x)
            BoxLine(top + x, height, stride, radius, copy);
    }
}

void PaintGlow(QPainter &painter, const QPainterPath &shape, QColor colour, int radius, int layers)
{
    // Three passes spread the colour by up to 3 * radius, and the rest takes the pen's outer half:
    // radius 3 needs 9.9 pixels and gets 11. More passes in Blur would need a wider margin, or the
    // halo would be cut off.
    const int margin = 3 * radius + 2;
    const QRect box = shape.boundingRect().toAlignedRect().adjusted(-margin, -margin, margin, margin);
    QImage halo = NewCanvas(box.size());
    {
        QPainter p(&halo);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(colour, radius * 0.6));
        p.setBrush(colour);
        p.drawPath(shape.translated(-box.topLeft()));
    }
    Blur(halo, radius);
    // Drawing the same halo again strengthens it without widening it: 50% cover becomes 75% with
    // two layers.
    for (int i = 0; i < layers; ++i)
        painter.drawImage(box.topLeft(), halo);
}

void PaintEmbossed(QPainter &painter, const QPainterPath &shape, QColor face)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor light = palette::BevelLight;
    light.setAlpha(235);
    QColor shadow = palette::ReliefShadow;
    shadow.setAlpha(190);
    painter.setBrush(shadow);
    // Shadow and light go down first, offset to opposite sides; the face then covers all but their
    // edges.
    painter.drawPath(shape.translated(1.2, 1.2));
    painter.setBrush(light);
    painter.drawPath(shape.translated(-1.0, -1.0));
    painter.setBrush(face);
    painter.drawPath(shape);
    painter.restore();
}

void PaintBevel(QPainter &painter, const QRect &rect, int width, bool raised)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor upLeft = raised ? palette::BevelLight : palette::BevelDark;
    const QColor downRight = raised ? palette::BevelDark : palette::BevelLight;
    // Each turn draws a ring one pixel further in, all inside `rect`. The lower and right lines
    // are drawn in full and own the two corners where the tones meet.
    for (int i = 0; i < width; ++i) {
        const int left = rect.left() + i;
        const int top = rect.top() + i;
        const int right = rect.right() - i;
        const int bottom = rect.bottom() - i;
        painter.setPen(upLeft);
        painter.drawLine(left, top, right - 1, top);
        painter.drawLine(left, top, left, bottom - 1);
        painter.setPen(downRight);
        painter.drawLine(left, bottom, right, bottom);
        painter.drawLine(right, top, right, bottom);
    }
    painter.restore();
}

}  // namespace painting

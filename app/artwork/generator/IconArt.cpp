/*
 * Draws the icons on transparent canvases and returns them with their alpha, without the RGB step
 * the button and figure pictures go through. The send and receive marks share one badge routine
 * and differ in colours and in the arrow's direction. The program's icon is laid out once on a
 * 32-pixel grid and scaled by the painter, so each size is drawn from shapes rather than resampled
 * from another picture.
 */
#include "app/artwork/generator/IconArt.h"

#include "app/artwork/generator/Layout.h"
#include "app/artwork/generator/Painting.h"
#include "app/artwork/generator/Palette.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

// A round badge with a horizontal arrow; `right` tells which way it points.
QImage DrawArrowBadge(QColor light, QColor dark, bool right)
{
    QImage icon = painting::NewCanvas(layout::TerminalIcon);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(1.5, 1.5, 27, 27);
    QLinearGradient fill(disc.topLeft(), disc.bottomLeft());
    fill.setColorAt(0.0, light);
    fill.setColorAt(1.0, dark);
    painter.setPen(QPen(dark.darker(140), 1.0));
    painter.setBrush(fill);
    painter.drawEllipse(disc);
    painter.setPen(QPen(QColor(255, 255, 255, 90), 1.0));
    painter.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: from 30 to 150
    // degrees, so the glint is centred on the top.
    painter.drawArc(disc.adjusted(1.5, 1.5, -1.5, -1.5), 30 * 16, 120 * 16);

    QPainterPath arrow;
    arrow.moveTo(7, 13);
    arrow.lineTo(15, 13);
    arrow.lineTo(15, 8.5);
    arrow.lineTo(23, 15);
    arrow.lineTo(15, 21.5);
    arrow.lineTo(15, 17);
    arrow.lineTo(7, 17);
    arrow.closeSubpath();
    if (!right) {
        QTransform mirror;
        // The scaling acts on the points first, then the shift, so x becomes 30 - x: the tip moves
        // from 23 to 7 and the tail from 7 to 23. The 30 is the icon's width; with another width
        // the arrow would leave the disc's centre.
        mirror.translate(30, 0);
        mirror.scale(-1, 1);
        arrow = mirror.map(arrow);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 70));
    painter.drawPath(arrow.translated(0, 1));
    painter.setBrush(Qt::white);
    painter.drawPath(arrow);
    painter.end();
    return icon;
}

}  // namespace

QImage DrawProgramIcon(int size)
{
    // The size has to be positive, since an empty QImage cannot be painted on.
    QImage icon = painting::NewCanvas(QSize(size, size));
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on the 32-pixel grid, at any size.
    painter.scale(size / static_cast<qreal>(layout::Icon.width()),
                  size / static_cast<qreal>(layout::Icon.height()));
    const QRectF tile(1.5, 1.5, 29, 29);
    QLinearGradient fill(tile.topLeft(), tile.bottomRight());
    fill.setColorAt(0.0, palette::Cyan);
    fill.setColorAt(1.0, palette::TealDeep);
    painter.setPen(QPen(palette::TealDeep.darker(150), 1.0));
    painter.setBrush(fill);
    painter.drawRoundedRect(tile, 7, 7);

    // A chip taking in a downward arrow: firmware going into the device.
    const QRectF chip(9.5, 15.5, 13, 12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette::Ice);
    for (int i = 0; i < 3; ++i) {
        // The pin rows lie at y = 18, 21.5 and 25, the middle one level with the chip's centre.
        // They are painted before the chip, whose outline then closes over their inner ends.
        const qreal y = chip.top() + 2.5 + 3.5 * i;
        painter.drawRect(QRectF(chip.left() - 3, y - 0.75, 3, 1.5));
        painter.drawRect(QRectF(chip.right(), y - 0.75, 3, 1.5));
    }
    painter.setPen(QPen(palette::Ice, 1.0));
    painter.setBrush(palette::Navy);
    painter.drawRoundedRect(chip, 1.5, 1.5);
    QPainterPath arrow;
    arrow.moveTo(14, 4);
    arrow.lineTo(18, 4);
    arrow.lineTo(18, 8.5);
    arrow.lineTo(21.5, 8.5);
    arrow.lineTo(16, 14);
    arrow.lineTo(10.5, 8.5);
    arrow.lineTo(14, 8.5);
    arrow.closeSubpath();
    painter.setPen(QPen(palette::TealDeep.darker(130), 0.8));
    painter.setBrush(palette::Amber);
    painter.drawPath(arrow);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette::Cyan);
    painter.drawEllipse(QPointF(16, 21.5), 2, 2);
    painter.end();
    return icon;
}

QImage DrawSendIcon()
{
    return DrawArrowBadge(QColor(0x2F, 0x5F, 0xA8), palette::Navy, true);
}

QImage DrawReceiveIcon()
{
    return DrawArrowBadge(QColor(0xF0, 0x5A, 0x4A), QColor(0x8E, 0x12, 0x12), false);
}

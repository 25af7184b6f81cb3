/*
 * Paints the robot from back to front over a piece of the bare skin and returns it as plain RGB.
 * The copied piece starts at the figure's corner, so all positions here count from there within 69
 * x 171 pixels. Parts hide the joints of those painted before them, which makes the order of calls
 * in PaintRobot matter. The helpers leave their pen and brush set on the shared painter, so the
 * code after them sets its own.
 */
#include "app/artwork/generator/FigureArt.h"

#include "app/artwork/generator/Layout.h"
#include "app/artwork/generator/Painting.h"
#include "app/artwork/generator/Palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace {

const QColor Shell(0xF6, 0xF8, 0xFA);
const QColor ShellShade(0xC3, 0xCB, 0xD3);
const QColor Outline(0x5A, 0x66, 0x73);
const QColor Joint(0x7C, 0x88, 0x95);

// Takes the corners of the part itself, so a shell part of any size runs through the full range
// from light to shade.
QLinearGradient ShellGradient(const QRectF &box)
{
    QLinearGradient shell(box.topLeft(), box.bottomRight());
    shell.setColorAt(0.0, Shell);
    shell.setColorAt(1.0, ShellShade);
    return shell;
}

void PaintShellPart(QPainter &painter, const QRectF &box, qreal radius)
{
    painter.setPen(QPen(Outline, 1.0));
    painter.setBrush(ShellGradient(box));
    painter.drawRoundedRect(box, radius, radius);
}

// Three strokes on one line: outline, body, highlight. The outline is 2 wider than the body and so
// shows 1 pixel on each side; at width 8 the strokes are 10, 8 and 2.8 wide. The highlight moves
// 1.6 pixels straight left whatever the limb's direction, which suits limbs that are close to
// upright.
void PaintLimb(QPainter &painter, QPointF from, QPointF to, qreal width)
{
    painter.setPen(QPen(Outline, width + 2.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(from, to);
    painter.setPen(QPen(ShellShade, width, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(from, to);
    painter.setPen(QPen(QColor(255, 255, 255, 170), width * 0.35, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(from + QPointF(-width * 0.2, 0), to + QPointF(-width * 0.2, 0));
}

void PaintGlowDot(QPainter &painter, QPointF centre, qreal radius, QColor glow, QColor core)
{
    QPainterPath dot;
    dot.addEllipse(centre, radius, radius);
    QColor halo = glow;
    halo.setAlpha(150);
    // The halo goes down first and the dot covers its middle, so the glow shows only around the
    // rim.
    painting::PaintGlow(painter, dot, halo, 2, 1);
    painter.setPen(QPen(glow.darker(150), 0.8));
    painter.setBrush(core);
    painter.drawPath(dot);
}

// The cable from the plug in the robot's hand, hanging down and curling on the floor.
void PaintCable(QPainter &painter)
{
    // Starts one pixel above the plug's lower end at y = 104, so the plug, painted later, hides
    // the joint. The control points keep x at 3 or more and y at 168 or less; with half the 3.4
    // pen added, the curl still fits in the picture.
    QPainterPath cable(QPointF(60.5, 103));
    cable.cubicTo(QPointF(61, 130), QPointF(67, 146), QPointF(58, 160));
    cable.cubicTo(QPointF(52, 168), QPointF(36, 168), QPointF(14, 164));
    cable.cubicTo(QPointF(6, 163), QPointF(3, 158), QPointF(6, 154));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette::Slate, 3.4, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(cable);
    painter.setPen(QPen(QColor(0x4E, 0xC9, 0xD8, 200), 1.1, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(cable.translated(-0.6, -0.6));
}

void PaintPlug(QPainter &painter)
{
    // A small D-shaped serial plug, pins up, held in the right hand.
    QPainterPath shell;
    shell.moveTo(54.5, 85);
    shell.lineTo(66.5, 85);
    shell.lineTo(65, 95);
    shell.lineTo(56, 95);
    shell.closeSubpath();
    // Both points have y = 0, so the shade changes only across the plug, from light on the left to
    // dark on the right.
    QLinearGradient metal(QPointF(54, 0), QPointF(67, 0));
    metal.setColorAt(0.0, QColor(0xE6, 0xEA, 0xEE));
    metal.setColorAt(1.0, QColor(0x8C, 0x96, 0xA2));
    painter.setPen(QPen(QColor(0x3A, 0x44, 0x50), 0.9));
    painter.setBrush(metal);
    painter.drawPath(shell);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x3A, 0x44, 0x50));
    for (int i = 0; i < 3; ++i)
        painter.drawEllipse(QPointF(57.5 + 3.0 * i, 88.5), 0.9, 0.9);
    painter.setBrush(palette::Slate);
    painter.drawRoundedRect(QRectF(56.5, 95, 8, 9), 2, 2);
}

// Layers go shadow, cable, legs, arms, torso, plug, right hand, neck, head, face, antenna. A part
// moved to another place in this order can uncover limb ends or the cable's start.
void PaintRobot(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);

    // Shadow on the floor.
    QImage shadow = painting::NewCanvas(layout::Figure.size());
    {
        QPainter p(&shadow);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x30, 0x38, 0x42, 110));
        p.drawEllipse(QPointF(34.5, 161), 24, 4.5);
    }
    // Blur rewrites the whole image it is given, so the shadow needs a canvas of its own; blurring
    // the figure itself would soften the skin too. The painter on that canvas has ended with the
    // block above, before its pixels are changed.
    painting::Blur(shadow, 2);
    painter.drawImage(0, 0, shadow);

    PaintCable(painter);

    // Legs and feet.
    PaintLimb(painter, QPointF(27, 118), QPointF(27, 152), 8.0);
    // The legs start at y = 118 with round caps reaching up to about 113, and the torso, which
    // ends at 117, covers those tops. The feet in turn cover the lower caps.
    PaintLimb(painter, QPointF(42, 118), QPointF(42, 152), 8.0);
    painter.setPen(QPen(palette::Slate.darker(130), 1.0));
    painter.setBrush(palette::Slate);
    painter.drawRoundedRect(QRectF(19, 151, 15, 8), 3.5, 3.5);
    painter.drawRoundedRect(QRectF(35, 151, 15, 8), 3.5, 3.5);

    // Arms: the left hangs relaxed, the right is raised holding the plug.
    PaintLimb(painter, QPointF(17, 72), QPointF(10, 104), 7.0);
    // Both arms start inside the torso's width of 15 to 54, so the torso painted next hides the
    // shoulders.
    PaintLimb(painter, QPointF(52, 72), QPointF(60, 100), 7.0);
    painter.setPen(QPen(Outline, 1.0));
    painter.setBrush(Joint);
    painter.drawEllipse(QPointF(10, 106), 4.2, 4.2);

    // Torso with its status panel.
    PaintShellPart(painter, QRectF(15, 62, 39, 55), 11);
    const QRectF panel(23, 72, 23, 19);
    painter.setPen(QPen(palette::Navy.darker(130), 1.0));
    painter.setBrush(palette::Navy);
    painter.drawRoundedRect(panel, 4, 4);
    const qreal bars[] = {6.0, 10.0, 7.5, 12.0};
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        const qreal height = bars[i];
        QLinearGradient level(QPointF(0, panel.bottom() - 3 - height), QPointF(0, panel.bottom() - 3));
        level.setColorAt(0.0, palette::Cyan);
        level.setColorAt(1.0, palette::Teal);
        painter.setBrush(level);
        painter.drawRoundedRect(QRectF(panel.left() + 3.5 + 4.4 * i, panel.bottom() - 3 - height, 3, height),
                                1, 1);
    }
    PaintGlowDot(painter, QPointF(34.5, 100), 2.4, palette::Amber, QColor(0xFF, 0xB8, 0x4A));
    // PaintGlowDot has left its amber pen set, which would otherwise outline the band below.
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette::Teal);
    painter.drawRoundedRect(QRectF(16, 107, 37, 4.5), 1.5, 1.5);

    PaintPlug(painter);
    // Right hand closing round the plug.
    painter.setPen(QPen(Outline, 1.0));
    painter.setBrush(Joint);
    // Comes after the plug, so the hand lies over its body and appears to grip it.
    painter.drawEllipse(QPointF(60.5, 100), 4.4, 4.4);

    // Neck and head.
    painter.setPen(QPen(Outline, 1.0));
    painter.setBrush(Joint);
    // Reaches from 55 to 63, overlapping the torso by a pixel and running two pixels under the
    // head, so no gap shows at either end.
    painter.drawRect(QRectF(30, 55, 9, 8));
    painter.setBrush(palette::Teal);
    painter.drawEllipse(QPointF(13.5, 38), 4, 5);
    // The inner halves of both side pieces vanish under the head painted next.
    painter.drawEllipse(QPointF(55.5, 38), 4, 5);
    PaintShellPart(painter, QRectF(14, 19, 41, 38), 13);

    // Visor with two smiling eyes.
    const QRectF visor(19, 27, 31, 19);
    QLinearGradient glass(visor.topLeft(), visor.bottomLeft());
    glass.setColorAt(0.0, QColor(0x1C, 0x3E, 0x5E));
    glass.setColorAt(1.0, palette::Navy);
    painter.setPen(QPen(palette::Navy.darker(140), 1.0));
    painter.setBrush(glass);
    painter.drawRoundedRect(visor, 8, 8);
    QPainterPath eyes;
    for (qreal x : {28.0, 41.0}) {
        eyes.moveTo(x - 3.6, 38.5);
        eyes.quadTo(x, 32.0, x + 3.6, 38.5);
    }
    // PaintGlow fills the shape it gets, and a bare arc would be filled as a solid segment.
    // Stroking the arcs into outlines first keeps the eyes as thin curves, for the glow and the
    // final fill alike. Each arc peaks midway between its ends and its control point, at y =
    // 35.25.
    QPainterPathStroker stroker;
    stroker.setWidth(2.4);
    stroker.setCapStyle(Qt::RoundCap);
    const QPainterPath eyeShape = stroker.createStroke(eyes);
    painting::PaintGlow(painter, eyeShape, palette::Cyan, 2, 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette::Ice);
    painter.drawPath(eyeShape);
    // A glint on the visor.
    painter.setBrush(QColor(255, 255, 255, 60));
    painter.drawRoundedRect(QRectF(22, 29, 12, 3), 1.5, 1.5);

    // Antenna.
    painter.setPen(QPen(Outline, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(34.5, 19), QPointF(34.5, 9));
    // The dot reaches down to y = 10 and so covers the rod's tip at 9.
    PaintGlowDot(painter, QPointF(34.5, 7), 3.0, palette::Amber, QColor(0xFF, 0xB0, 0x40));
}

}  // namespace

QImage DrawFigure(const QImage &bareSkin)
{
    // This copy has its own pixels, so painting on it leaves the skin as it was for other
    // pictures.
    QImage figure = bareSkin.copy(layout::Figure).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&figure);
    PaintRobot(painter);
    painter.end();
    return painting::ToRgb(figure);
}

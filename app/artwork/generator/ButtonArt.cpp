/*
 * Builds each button picture by copying the button's rectangle out of the bare skin, painting a
 * plate over it, laying the lettering or emblem on top and converting the result to plain RGB.
 * Word geometry stays in client coordinates, with the painter shifted so that the button's corner
 * falls on the picture's origin; the Info emblem is laid out in the picture's own coordinates
 * instead. The look picks colours and offsets, while the plate's outline is the same in all three.
 */
#include "app/artwork/generator/ButtonArt.h"

#include "app/artwork/generator/Layout.h"
#include "app/artwork/generator/Painting.h"
#include "app/artwork/generator/Palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace {

constexpr int WordPixelSize = 23;
constexpr qreal PlateRadius = 7.0;

// The inset puts the edges on half pixels, so a pen one pixel wide fills one whole pixel row
// instead of smearing over two. File's 100 x 44 place gives a 93 x 37 plate from (526.5, 26.5);
// the strip left outside shows the skin and has room for the drop shadow.
QPainterPath PlateShape(const QRect &place)
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(place).adjusted(3.5, 3.5, -3.5, -3.5), PlateRadius, PlateRadius);
    return shape;
}

// Goes through QRectF because QRect::center() drops the half pixel: Exit, 113 x 45 at (511, 123),
// is centred on (567.5, 145.5).
QPainterPath WordShape(const TWordButton &button, QPointF shift = {})
{
    return painting::CenteredText(button.Word, painting::SansFont(WordPixelSize),
                                  QRectF(button.Place).center() + shift);
}

// A picture of the button's size whose pixels are the bare skin beneath it.
QImage CutFromSkin(const QImage &bareSkin, const QRect &place)
{
    return bareSkin.copy(place).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Lit lettering: a bright rim of light round a deep teal face, on a plate
// that glows faintly cyan.
void PaintLitShape(QPainter &painter, const QPainterPath &shape)
{
    painting::PaintGlow(painter, shape, palette::Cyan, 3, 2);
    const QRectF box = shape.boundingRect();
    QLinearGradient face(box.topLeft(), box.bottomLeft());
    face.setColorAt(0.0, QColor(0x16, 0xB8, 0xC8));
    face.setColorAt(1.0, palette::TealDeep);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half of this stroke lies inside the outline and is hidden by the opaque face filled last,
    // which leaves a rim of about 0.7 pixels round the letters.
    painter.setPen(QPen(QColor(255, 255, 255, 200), 1.4));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.setPen(Qt::NoPen);
    painter.setBrush(face);
    painter.drawPath(shape);
}

// Pushed-in lettering: deep teal, with a light lip under it as if cut in.
void PaintPressedShape(QPainter &painter, const QPainterPath &shape)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 120));
    // Has to come before the face, which then covers all of this copy but the lip showing one
    // pixel below.
    painter.drawPath(shape.translated(0.0, 1.0));
    painter.setBrush(palette::TealDeep.darker(125));
    painter.drawPath(shape);
}

}  // namespace

const std::array<TWordButton, 3> &WordButtons()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold on to it.
    static const std::array<TWordButton, 3> buttons{{
        {QStringLiteral("File"), layout::File},
        {QStringLiteral("Start"), layout::Start},
        {QStringLiteral("Exit"), layout::Exit},
    }};
    return buttons;
}

void PaintPlate(QPainter &painter, const QRect &place, TButtonLook look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = PlateShape(place);
    const QRectF box = shape.boundingRect();
    QLinearGradient face(box.topLeft(), box.bottomLeft());
    if (look == TButtonLook::Pressed) {
        face.setColorAt(0.0, QColor(0xB4, 0xBA, 0xC1));
        face.setColorAt(1.0, QColor(0xC9, 0xCE, 0xD4));
    } else if (look == TButtonLook::Highlighted) {
        face.setColorAt(0.0, QColor(0xF4, 0xFD, 0xFF));
        face.setColorAt(1.0, QColor(0xC8, 0xEC, 0xF3));
    } else {
        face.setColorAt(0.0, QColor(0xF2, 0xF4, 0xF6));
        face.setColorAt(1.0, QColor(0xD4, 0xD8, 0xDD));
    }
    // A soft drop shadow lifts a raised plate off the skin.
    if (look != TButtonLook::Pressed) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x40, 0x48, 0x52, 40));
        // Painted before the opaque face, so only the part that sticks out below the plate stays
        // visible.
        painter.drawPath(shape.translated(0.0, 1.5));
    }
    painter.setPen(QPen(look == TButtonLook::Pressed ? palette::BevelDeep : palette::BevelDark, 1.0));
    painter.setBrush(face);
    painter.drawPath(shape);

    // Inner rim: light along the top of a raised plate, shadow along the top
    // of a pushed one.
    const QPainterPath inner = PlateShape(place.adjusted(1, 1, -1, -1));
    // The face gradient is still set as the brush, and the rim must be a bare line. One pixel
    // further in than the plate, it runs directly inside the outline.
    painter.setBrush(Qt::NoBrush);
    QLinearGradient rim(box.topLeft(), box.bottomLeft());
    if (look == TButtonLook::Pressed) {
        rim.setColorAt(0.0, QColor(0x50, 0x58, 0x62, 150));
        rim.setColorAt(0.4, QColor(0x50, 0x58, 0x62, 0));
        rim.setColorAt(1.0, QColor(255, 255, 255, 0));
    } else {
        rim.setColorAt(0.0, QColor(255, 255, 255, 230));
        rim.setColorAt(0.5, QColor(255, 255, 255, 40));
        rim.setColorAt(1.0, QColor(0x70, 0x78, 0x82, 70));
    }
    painter.setPen(QPen(QBrush(rim), 1.0));
    painter.drawPath(inner);
    if (look == TButtonLook::Highlighted) {
        QColor edge = palette::Cyan;
        edge.setAlpha(150);
        // Laid over the outline already drawn; at alpha 150 the dark edge still shows through and
        // the plate keeps its contour.
        painter.setPen(QPen(edge, 1.0));
        painter.drawPath(shape);
    }
    painter.restore();
}

void PaintPassiveWord(QPainter &painter, const TWordButton &button)
{
    painting::PaintEmbossed(painter, WordShape(button), palette::ReliefFace);
}

QImage DrawWordButton(const QImage &bareSkin, const TWordButton &button, TButtonLook look)
{
    QImage picture = CutFromSkin(bareSkin, button.Place);
    QPainter painter(&picture);
    // Maps client coordinates onto the picture: File's corner (523, 23) lands on (0, 0), so the
    // plate and word code needs no second set of positions.
    painter.translate(-button.Place.topLeft());
    PaintPlate(painter, button.Place, look);
    switch (look) {
    case TButtonLook::Passive: PaintPassiveWord(painter, button); break;
    case TButtonLook::Highlighted: PaintLitShape(painter, WordShape(button)); break;
    // Word and lip move 1.5 pixels down and right together, while the plate stays put.
    case TButtonLook::Pressed: PaintPressedShape(painter, WordShape(button, QPointF(1.5, 1.5))); break;
    }
    // The painter must let go of the picture before it is converted and returned.
    painter.end();
    return painting::ToRgb(picture);
}

namespace {

constexpr qreal EmblemRadius = 15.5;

// In the picture's coordinates, not the window's: a 44 x 58 place gives (22, 29).
QPointF EmblemCentre()
{
    return QPointF(layout::Info.width() / 2.0, layout::Info.height() / 2.0);
}

QPainterPath EmblemLetter(QPointF shift = {})
{
    return painting::CenteredText(QStringLiteral("i"), painting::SansFont(22), EmblemCentre() + shift);
}

// A filled band between radii 15.5 and 13 rather than a stroked circle, because PaintEmbossed
// fills its shape without a pen.
QPainterPath EmblemRing(QPointF shift = {})
{
    QPainterPath ring;
    ring.addEllipse(EmblemCentre() + shift, EmblemRadius, EmblemRadius);
    QPainterPath hole;
    hole.addEllipse(EmblemCentre() + shift, EmblemRadius - 2.5, EmblemRadius - 2.5);
    return ring.subtracted(hole);
}

}  // namespace

QImage DrawInfoButton(const QImage &bareSkin, TButtonLook look)
{
    QImage picture = CutFromSkin(bareSkin, layout::Info);
    QPainter painter(&picture);
    painter.translate(-layout::Info.topLeft());
    PaintPlate(painter, layout::Info, look);
    // The emblem's helpers count from the picture's corner; with the shift still on, they would
    // paint far outside it.
    painter.resetTransform();
    painter.setRenderHint(QPainter::Antialiasing);

    switch (look) {
    case TButtonLook::Passive:
        painting::PaintEmbossed(painter, EmblemRing(), palette::ReliefFace);
        painting::PaintEmbossed(painter, EmblemLetter(), palette::ReliefFace);
        break;
    case TButtonLook::Highlighted: {
        QPainterPath disc;
        disc.addEllipse(EmblemCentre(), EmblemRadius, EmblemRadius);
        painting::PaintGlow(painter, disc, palette::Cyan, 3, 1);
        // The light sits up and left of the centre. The farthest rim point is about 15.5 + 6.4 =
        // 21.9 pixels from it, short of the gradient's 24.8, so the disc's edge comes close to the
        // deep teal without quite reaching it.
        QRadialGradient fill(EmblemCentre() - QPointF(4, 5), EmblemRadius * 1.6);
        fill.setColorAt(0.0, palette::Ice);
        fill.setColorAt(0.35, palette::Cyan);
        fill.setColorAt(1.0, palette::TealDeep);
        painter.setPen(QPen(palette::TealDeep, 1.0));
        painter.setBrush(fill);
        painter.drawPath(disc);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawPath(EmblemLetter());
        break;
    }
    case TButtonLook::Pressed: {
        // Disc and letter take the same shift, so the letter stays centred in the disc.
        const QPointF shift(1.0, 1.0);
        QPainterPath disc;
        disc.addEllipse(EmblemCentre() + shift, EmblemRadius, EmblemRadius);
        painter.setPen(QPen(palette::BevelDeep, 1.0));
        painter.setBrush(palette::TealDeep.darker(120));
        painter.drawPath(disc);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette::Ice.darker(115));
        painter.drawPath(EmblemLetter(shift));
        break;
    }
    }
    painter.end();
    return painting::ToRgb(picture);
}

/*
 * Paints the colour banner from code, layer upon layer, on one canvas. DrawColourBanner passes a
 * single painter through sky, traces, packets, device and title, so each layer covers the ones
 * before it. Device and Port are the geometry the layers share: the traces start under the device
 * and the packet route ends at its connector. The layers after the sky save and restore the
 * painter, so no pen, brush or hint leaks into the next one.
 */
#include "app/artwork/generator/BannerArt.h"

#include "app/artwork/generator/Painting.h"
#include "app/artwork/generator/Palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <array>

namespace {

// Covers x 266 to 382 and y 20 to 130.
const QRectF Device(266.0, 20.0, 116.0, 110.0);
// Works out at 261, 100. It reads Device while being initialised, so it must stay defined after
// it.
const QPointF Port(Device.left() - 5.0, 100.0);

void PaintSky(QPainter &painter)
{
    // The blend runs diagonally and ends on the line from about 301, 0 to 140, 150; right of that
    // the sky is plain TealDeep.
    QLinearGradient sky(0, 0, 140, 150);
    sky.setColorAt(0.0, palette::Sky);
    sky.setColorAt(0.5, QColor(0x3C, 0xAE, 0xCB));
    sky.setColorAt(1.0, palette::TealDeep);
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(BannerSize)), sky);

    // Fades out 260 pixels from 70, 10, so the right end of the banner gets no light.
    QRadialGradient sun(QPointF(70, 10), 260);
    sun.setColorAt(0.0, QColor(255, 255, 255, 110));
    sun.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(BannerSize)), sun);
}

// Board traces fanning out from under the device to the left edge.
void PaintTraces(QPainter &painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor trace(255, 255, 255, 46);
    for (int i = 0; i < 6; ++i) {
        const qreal pinX = Device.left() + 18.0 + 14.0 * i;
        // A pin further right turns lower, which keeps the traces from crossing. The sixth runs at
        // 148.5; a seventh would run at 151, below the 150 pixel picture.
        const qreal runY = 136.0 + 2.5 * i;  // where the trace turns left
        const qreal endY = 104.0 + 8.5 * i;  // height at which it leaves the picture
        const qreal bendX = 190.0 - 22.0 * i;
        QPainterPath path(QPointF(pinX, Device.bottom()));
        // Stopping 4 pixels short and going 4 pixels left cuts the corner at 45 degrees.
        path.lineTo(pinX, runY - 4.0);
        path.lineTo(pinX - 4.0, runY);
        // The diagonal is as wide as it is high, hence also 45 degrees. Trace 0 leaves y 136 at x
        // 222 and reaches y 104 at x 190.
        path.lineTo(bendX + (runY - endY), runY);
        path.lineTo(bendX, endY);
        // Ends outside the picture so that the round cap is not seen.
        path.lineTo(-2.0, endY);
        painter.setPen(QPen(trace, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 70));
        painter.drawEllipse(QPointF(bendX + (runY - endY), runY), 2.6, 2.6);
    }
    painter.restore();
}

void PaintDevice(QPainter &painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // Drop shadow under the body.
    QImage shadow = painting::NewCanvas(QSize(200, 190));
    {
        QPainter p(&shadow);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x04, 0x1E, 0x2A, 150));
        // The margins of about 40 pixels leave the blur room to spread without being cut off at
        // the canvas edge.
        p.drawRoundedRect(QRectF(40, 44, Device.width(), Device.height()), 14, 14);
    }
    painting::Blur(shadow, 5);
    // Takes the 40 pixel margin off again. As the shape sits at 40, 44 in its canvas, the shadow
    // lands 3 pixels right of and 6 below the body.
    painter.drawImage(QPointF(Device.left() - 40 + 3, Device.top() - 40 + 2), shadow);

    // Connector on the left side where the line comes in.
    QLinearGradient metal(Port + QPointF(0, -9), Port + QPointF(0, 9));
    metal.setColorAt(0.0, QColor(0xE4, 0xE8, 0xEC));
    metal.setColorAt(0.5, QColor(0x9A, 0xA3, 0xAD));
    metal.setColorAt(1.0, QColor(0x6A, 0x74, 0x80));
    painter.setPen(QPen(QColor(0x3A, 0x44, 0x50), 1.0));
    painter.setBrush(metal);
    // Spans x 259 to 269 while the body starts at 266, so the body, painted next, hides the right
    // end and the two look joined.
    painter.drawRoundedRect(QRectF(Port.x() - 2, Port.y() - 9, 10, 18), 2.5, 2.5);

    // Body.
    QLinearGradient body(Device.topLeft(), Device.bottomRight());
    body.setColorAt(0.0, QColor(0x3A, 0x52, 0x6E));
    body.setColorAt(1.0, palette::Navy);
    painter.setPen(QPen(QColor(0x07, 0x18, 0x2C), 1.2));
    painter.setBrush(body);
    painter.drawRoundedRect(Device, 14, 14);
    painter.setPen(QPen(QColor(255, 255, 255, 60), 1.0));
    painter.setBrush(Qt::NoBrush);
    // The radius shrinks by the same 1.5 as the rectangle, so the light line keeps an even
    // distance from the edge round the corners.
    painter.drawRoundedRect(Device.adjusted(1.5, 1.5, -1.5, -1.5), 12.5, 12.5);

    // Display with a progress bar.
    const QRectF screen(Device.left() + 12, Device.top() + 12, Device.width() - 24, 30);
    QLinearGradient glass(screen.topLeft(), screen.bottomLeft());
    glass.setColorAt(0.0, QColor(0x0C, 0x3A, 0x48));
    glass.setColorAt(1.0, QColor(0x06, 0x22, 0x2E));
    painter.setPen(QPen(QColor(0x02, 0x10, 0x18), 1.0));
    painter.setBrush(glass);
    painter.drawRoundedRect(screen, 5, 5);
    // Comes out 76 x 7, which makes the radius of 3.5 below give fully round ends.
    const QRectF track = screen.adjusted(8, 17, -8, -6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1A, 0x55, 0x66));
    painter.drawRoundedRect(track, 3.5, 3.5);
    QRectF done = track;
    done.setWidth(track.width() * 0.68);
    // Spans the filled part only, so the bar reaches Cyan at its tip whatever share is chosen.
    QLinearGradient bar(done.topLeft(), done.topRight());
    bar.setColorAt(0.0, palette::Teal);
    bar.setColorAt(1.0, palette::Cyan);
    painter.setBrush(bar);
    painter.drawRoundedRect(done, 3.5, 3.5);
    painter.setBrush(palette::Cyan);
    for (int i = 0; i < 3; ++i)
        painter.drawRoundedRect(QRectF(screen.left() + 8 + 9.0 * i, screen.top() + 6, 6, 5), 1.2, 1.2);
    painter.setBrush(QColor(0x3F, 0xD6, 0xF5, 90));
    painter.drawRoundedRect(QRectF(screen.left() + 38, screen.top() + 6, 34, 5), 1.2, 1.2);

    // The chip that takes the firmware.
    const QPointF chipCentre(Device.center().x(), Device.top() + 76);
    const qreal half = 17.0;
    painter.setBrush(QColor(0xC9, 0xD2, 0xDA));
    for (int i = 0; i < 5; ++i) {
        // Offsets run from -12 to 12, centring five pins on each side; the 1.5 taken off below is
        // half a pin's width.
        const qreal offset = -12.0 + 6.0 * i;
        painter.drawRect(QRectF(chipCentre.x() + offset - 1.5, chipCentre.y() - half - 5, 3, 5));
        painter.drawRect(QRectF(chipCentre.x() + offset - 1.5, chipCentre.y() + half, 3, 5));
        painter.drawRect(QRectF(chipCentre.x() - half - 5, chipCentre.y() + offset - 1.5, 5, 3));
        painter.drawRect(QRectF(chipCentre.x() + half, chipCentre.y() + offset - 1.5, 5, 3));
    }
    QLinearGradient die(chipCentre - QPointF(half, half), chipCentre + QPointF(half, half));
    die.setColorAt(0.0, QColor(0x2B, 0x33, 0x3D));
    die.setColorAt(1.0, QColor(0x0E, 0x13, 0x19));
    painter.setPen(QPen(QColor(0x55, 0x62, 0x70), 1.0));
    painter.setBrush(die);
    painter.drawRoundedRect(QRectF(chipCentre - QPointF(half, half), QSizeF(2 * half, 2 * half)), 3, 3);
    // The letter is kept as a path so that the glow and the fill follow one outline.
    const QPainterPath mark = painting::CenteredText(QStringLiteral("K"), painting::SansFont(18), chipCentre);
    painting::PaintGlow(painter, mark, palette::Cyan, 3, 1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette::Ice);
    painter.drawPath(mark);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, 40), 1.0));
    painter.drawEllipse(chipCentre - QPointF(half - 5, half - 5), 1.6, 1.6);

    // Activity light.
    const QPointF led(Device.right() - 13, Device.bottom() - 12);
    QPainterPath ledShape;
    ledShape.addEllipse(led, 3.2, 3.2);
    painting::PaintGlow(painter, ledShape, palette::Amber, 3, 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFF, 0xD0, 0x80));
    painter.drawPath(ledShape);
    painter.restore();
}

// Packets travelling along an arc into the connector, growing brighter as they near it.
void PaintPacketStream(QPainter &painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath route(QPointF(24, 128));
    // Stops at x 257, just short of the connector's left edge at 259.
    route.cubicTo(QPointF(120, 138), QPointF(190, 98), Port + QPointF(-4, 0));
    painter.setPen(QPen(QColor(255, 255, 255, 70), 1.2, Qt::DashLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(route);

    constexpr int packetCount = 9;
    for (int i = 0; i < packetCount; ++i) {
        // Runs from 0.22 to 0.94 of the route. A tenth packet would give 1.03, outside the 0 to 1
        // that pointAtPercent accepts, so a larger packetCount needs a smaller step.
        const qreal t = 0.22 + 0.09 * i;
        const QPointF at = route.pointAtPercent(t);
        const qreal angle = route.angleAtPercent(t);
        const qreal side = 6.0 + 0.8 * i;
        painter.save();
        painter.translate(at);
        // The path angle counts counter-clockwise but rotate turns clockwise, hence the minus
        // sign.
        painter.rotate(-angle);
        QRectF packet(-side / 2, -side / 2, side, side);
        // Goes from 120 to 240 and must stay within 255.
        const int alpha = 120 + 15 * i;
        QPainterPath shape;
        shape.addRoundedRect(packet, 2.0, 2.0);
        // Only the last three packets, nearest the connector, glow.
        if (i >= packetCount - 3)
            painting::PaintGlow(painter, shape, palette::Cyan, 3, 1);
        QLinearGradient fill(packet.topLeft(), packet.bottomLeft());
        fill.setColorAt(0.0, QColor(255, 255, 255, alpha));
        fill.setColorAt(1.0, QColor(0x8E, 0xEC, 0xFF, alpha));
        painter.setPen(QPen(QColor(0x06, 0x4E, 0x60, alpha / 2), 0.8));
        painter.setBrush(fill);
        painter.drawPath(shape);
        painter.restore();
    }

    // The bits the packets are made of, trailing off behind them.
    static constexpr std::array<const char *, 8> bits{"1", "0", "1", "1", "0", "1", "0", "0"};
    const QFont mono = [] {
        QFont font = painting::SansFont(10, QFont::Bold);
        font.setFamily(QStringLiteral("DejaVu Sans Mono"));
        return font;
    }();
    painter.setPen(Qt::NoPen);
    for (std::size_t i = 0; i < bits.size(); ++i) {
        // The last bit sits at 0.183, just behind the first packet at 0.22.
        const qreal t = 0.015 + 0.024 * static_cast<qreal>(i);
        const QPointF at = route.pointAtPercent(t) + QPointF(0, -9);
        painter.setBrush(QColor(255, 255, 255, 70 + 14 * static_cast<int>(i)));
        painter.drawPath(painting::CenteredText(QString::fromLatin1(bits[i]), mono, at));
    }
    painter.restore();
}

void PaintTitle(QPainter &painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath name;
    name.addText(0, 0, painting::SansFont(39, QFont::Black), QStringLiteral("KORVANA!"));
    // Puts the baseline at y 62 and the left edge of the ink at exactly x 20, taking out the gap
    // the font leaves before the first letter.
    name.translate(QPointF(20, 62) - QPointF(name.boundingRect().left(), 0));

    // Blurred navy shadow under the letters.
    QImage shadow = painting::NewCanvas(QSize(300, 110));
    {
        QPainter p(&shadow);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x05, 0x2A, 0x40, 160));
        // The shadow canvas shares the banner's origin, so the letters keep their coordinates and
        // the image is drawn at 0, 0. A longer or larger title has to fit its 300 x 110.
        p.drawPath(name.translated(2.0, 3.0));
    }
    painting::Blur(shadow, 3);
    painter.drawImage(QPointF(0, 0), shadow);

    const QRectF box = name.boundingRect();
    QLinearGradient face(box.topLeft(), box.bottomLeft());
    face.setColorAt(0.0, Qt::white);
    face.setColorAt(1.0, palette::Ice.darker(108));
    painter.setPen(QPen(QColor(0x0A, 0x4A, 0x62, 140), 0.8));
    painter.setBrush(face);
    painter.drawPath(name);

    QFont subtitle = painting::SansFont(13, QFont::DemiBold);
    subtitle.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    QPainterPath line;
    line.addText(0, 0, subtitle, QStringLiteral("FIRMWARE UPDATE"));
    line.translate(QPointF(box.left() + 2, 84) - QPointF(line.boundingRect().left(), 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x05, 0x2A, 0x40, 90));
    painter.drawPath(line.translated(1, 1));
    painter.setBrush(QColor(255, 255, 255, 235));
    painter.drawPath(line);

    // An amber underline ties the title to the activity light on the device.
    QLinearGradient accent(QPointF(box.left() + 2, 0), QPointF(box.left() + 140, 0));
    accent.setColorAt(0.0, palette::Amber);
    accent.setColorAt(1.0, QColor(0xFF, 0xA6, 0x2B, 0));
    painter.setBrush(accent);
    painter.drawRoundedRect(QRectF(box.left() + 2, 91, 138, 2.5), 1.2, 1.2);
    painter.restore();
}

}  // namespace

QImage DrawColourBanner()
{
    QImage banner = painting::NewCanvas(BannerSize);
    QPainter painter(&banner);
    PaintSky(painter);
    PaintTraces(painter);
    PaintPacketStream(painter);
    PaintDevice(painter);
    PaintTitle(painter);
    // Painting has to be finished before the image is read for conversion.
    painter.end();
    return painting::ToRgb(banner);
}

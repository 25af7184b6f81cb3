/*
 * Paints a banner in layers on one canvas and, separately, turns a picture into an 8-bit BMP held
 * in memory. DrawSampleBanner lays down the night background, then the arrow, then the caption;
 * later layers cover earlier ones, so the order of the calls matters. Background and arrow share
 * ArrowCentre, which keeps halo and rings concentric with the arrow. EncodeIndexedBmp chooses a
 * palette from the picture's own pixels, maps the picture onto it and returns the file's bytes.
 */
#include "app/artwork/generator/SampleBannerArt.h"

#include "app/artwork/generator/BannerArt.h"
#include "app/artwork/generator/Painting.h"
#include "app/artwork/generator/Palette.h"
#include "package/MedianCut.h"

#include <QBuffer>
#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QtMath>

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

const QPointF ArrowCentre(82.0, 75.0);
constexpr qreal ArrowRadius = 41.0;

void PaintNight(QPainter &painter)
{
    const QRectF all(QPointF(0, 0), QSizeF(BannerSize));
    QLinearGradient sky(0, 0, 400, 150);
    sky.setColorAt(0.0, QColor(0x16, 0x12, 0x3E));
    sky.setColorAt(1.0, QColor(0x4B, 0x2A, 0x86));
    painter.fillRect(all, sky);
    QRadialGradient halo(ArrowCentre, 120);
    // Both stops have the same orange and only the alpha falls to 0, so the halo ends at radius
    // 120 without an edge and the rest of the fill adds nothing.
    halo.setColorAt(0.0, QColor(0xFF, 0x9E, 0x40, 70));
    halo.setColorAt(1.0, QColor(0xFF, 0x9E, 0x40, 0));
    painter.fillRect(all, halo);

    // Rings spreading out from the arrow, like a signal.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < 4; ++i) {
        // Radii 58, 80, 102 and 124 get alpha 26, 21, 16 and 11. The first ring clears the arrow
        // head, whose corners reach about 54 from the centre.
        painter.setPen(QPen(QColor(255, 255, 255, 26 - 5 * i), 1.2));
        painter.drawEllipse(ArrowCentre, 58.0 + 22.0 * i, 58.0 + 22.0 * i);
    }
}

// A circular arrow turning clockwise around a downward arrow: "update".
void PaintUpdateArrow(QPainter &painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(ArrowCentre - QPointF(ArrowRadius, ArrowRadius),
                        QSizeF(2 * ArrowRadius, 2 * ArrowRadius));
    constexpr qreal startAngle = 110.0;  // degrees, counter-clockwise from three o'clock
    // A negative sweep runs clockwise in Qt. From 110 degrees it ends at -190, the same direction
    // as 170, which leaves a 60 degree gap at the upper left for the arrow head.
    constexpr qreal sweep = -300.0;

    QPainterPath arc;
    arc.arcMoveTo(circle, startAngle);
    arc.arcTo(circle, startAngle, sweep);
    QPainterPathStroker stroker;
    stroker.setWidth(11.0);
    stroker.setCapStyle(Qt::RoundCap);
    // The stroke becomes a filled outline so that the head can be united with it; glow, gradient
    // and edge line then follow one shape with no seam.
    QPainterPath band = stroker.createStroke(arc);

    // Arrow head at the end of the sweep, pointing along the turn.
    const qreal endAngle = qDegreesToRadians(startAngle + sweep);
    // The sine is negated because y grows downward on the canvas while the angles count
    // counter-clockwise.
    const QPointF tip = ArrowCentre + QPointF(std::cos(endAngle), -std::sin(endAngle)) * ArrowRadius;
    const QPointF along(std::sin(endAngle), std::cos(endAngle));  // clockwise tangent
    const QPointF outward(std::cos(endAngle), -std::sin(endAngle));
    QPainterPath head;
    head.moveTo(tip + along * 14.0);
    head.lineTo(tip - along * 3.0 + outward * 13.0);
    head.lineTo(tip - along * 3.0 - outward * 13.0);
    head.closeSubpath();
    band = band.united(head);

    painting::PaintGlow(painter, band, QColor(0xFF, 0x8A, 0x30), 5, 1);
    // The gradient runs counter-clockwise from the arc's tail. Its first and last stops are equal,
    // so no colour jump shows at 110 degrees, where the circle closes.
    QConicalGradient fill(ArrowCentre, startAngle);
    fill.setColorAt(0.0, QColor(0xFF, 0xD5, 0x6A));
    fill.setColorAt(0.85, QColor(0xFF, 0x7A, 0x3C));
    fill.setColorAt(1.0, QColor(0xFF, 0xD5, 0x6A));
    painter.setPen(QPen(QColor(0x7A, 0x2A, 0x10, 150), 1.0));
    painter.setBrush(fill);
    painter.drawPath(band);

    // The download arrow in the middle.
    QPainterPath down;
    // The shaft spans y 53 to 79 and the point starts at 75, so the overlap hides the shaft's
    // rounded lower corners.
    down.addRoundedRect(QRectF(ArrowCentre.x() - 5.5, ArrowCentre.y() - 22, 11, 26), 2.5, 2.5);
    QPainterPath point;
    point.moveTo(ArrowCentre + QPointF(-15, 0));
    point.lineTo(ArrowCentre + QPointF(15, 0));
    point.lineTo(ArrowCentre + QPointF(0, 19));
    point.closeSubpath();
    down = down.united(point);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(down);
    painter.restore();
}

void PaintCaption(QPainter &painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath word;
    word.addText(0, 0, painting::SansFont(30, QFont::Black), QStringLiteral("Firmware"));
    // Subtracting the outline's left edge puts the ink itself at x 148, whatever side bearing the
    // font has; 76 is the baseline. The version is placed from this word's right edge, so the word
    // must be moved first.
    word.translate(QPointF(148, 76) - QPointF(word.boundingRect().left(), 0));
    QPainterPath version;
    version.addText(0, 0, painting::SansFont(30, QFont::Black), QStringLiteral("2.0"));
    version.translate(QPointF(word.boundingRect().right() + 9, 76)
                      - QPointF(version.boundingRect().left(), 0));

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x08, 0x04, 0x20, 140));
    painter.drawPath(word.translated(2, 2));
    painter.drawPath(version.translated(2, 2));
    painter.setBrush(Qt::white);
    painter.drawPath(word);
    // Taken after the move, so the gradient spans exactly the height of the digits.
    QLinearGradient amber(version.boundingRect().topLeft(), version.boundingRect().bottomLeft());
    amber.setColorAt(0.0, QColor(0xFF, 0xD5, 0x6A));
    amber.setColorAt(1.0, QColor(0xFF, 0x7A, 0x3C));
    painter.setBrush(amber);
    painter.drawPath(version);

    QFont small = painting::SansFont(12, QFont::DemiBold);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 2.2);
    QPainterPath line;
    line.addText(0, 0, small, QStringLiteral("UPDATE PACKAGE"));
    line.translate(QPointF(150, 100) - QPointF(line.boundingRect().left(), 0));
    painter.setBrush(QColor(0xD8, 0xCC, 0xFF, 230));
    painter.drawPath(line);
    painter.restore();
}

}  // namespace

QImage DrawSampleBanner()
{
    QImage banner = painting::NewCanvas(BannerSize);
    QPainter painter(&banner);
    PaintNight(painter);
    PaintUpdateArrow(painter);
    PaintCaption(painter);
    painter.end();
    return painting::ToRgb(banner);
}

// Returns an empty array when the BMP cannot be written.
QByteArray EncodeIndexedBmp(const QImage &picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    std::vector<TRgb> pixels;
    pixels.reserve(static_cast<std::size_t>(rgb.width()) * static_cast<std::size_t>(rgb.height()));
    // The mask drops the alpha byte, which RGB32 reads as 0xFF: 0xFFFF8A30 becomes 0x00FF8A30.
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            pixels.push_back(rgb.pixel(x, y) & 0xFFFFFFu);
    QList<QRgb> palette;
    // qRgb puts the opaque alpha back, as a QImage colour table holds QRgb values.
    for (const TRgb colour : MedianCutPalette(pixels, 256))
        palette.push_back(qRgb(qRed(colour), qGreen(colour), qBlue(colour)));
    const QImage indexed = picture.convertToFormat(QImage::Format_Indexed8, palette);
    QByteArray file;
    QBuffer sink(&file);
    sink.open(QIODevice::WriteOnly);
    if (!indexed.save(&sink, "BMP"))
        return {};
    return file;
}

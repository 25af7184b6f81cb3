/*
 * Draws charts into an SVG file with one painter that stays open from the constructor to the
 * destructor. The constructor lays down the background, title and caption; Plot and Legend then
 * add to the same picture in the areas their callers choose. Plot maps data values to pixels
 * through Position, which handles both plain and base-two logarithmic axes. If the file could not
 * be opened, the drawing calls return without doing anything.
 */
#include "bench/SvgChart.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

constexpr double TitleHeight = 34;
constexpr double CaptionHeight = 26;
constexpr double LeftRoom = 62;    // tick labels and the vertical axis's label
constexpr double BottomRoom = 46;  // tick labels and the horizontal axis's label
constexpr double TopRoom = 26;     // the plot's heading
constexpr double RightRoom = 14;
constexpr double LegendRowHeight = 18;

QFont TextFont(double pixels, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // The size is set in pixels, so text keeps its proportion to the chart's fixed margins, which
    // are in the same units.
    font.setPixelSize(static_cast<int>(pixels));
    font.setBold(bold);
    return font;
}

double Scaled(const TAxis &axis, double value)
{
    if (!axis.Log2)
        return value;
    // The logarithm of zero or less is not a finite number, so such values are raised to 1e-9
    // first.
    return std::log2(std::max(value, 1e-9));
}

// Where value lies along the axis, 0 at Least and 1 at Most.
double Position(const TAxis &axis, double value)
{
    // On a Log2 axis from 1 to 16 the value 4 lies at (2 - 0) / (4 - 0) = 0.5. The result is not
    // clamped: a value outside the axis gives less than 0 or more than 1. An axis with no span
    // puts everything at 0.
    const double least = Scaled(axis, axis.Least);
    const double span = Scaled(axis, axis.Most) - least;
    return span > 0 ? (Scaled(axis, value) - least) / span : 0;
}

// A short line in the series' pen and its name, centred on at's height.
void DrawLegendEntry(QPainter &p, const TSeries &s, const QPointF &at, double width)
{
    // The nearly opaque white ground keeps curves and grid lines beneath from running through the
    // name.
    p.fillRect(QRectF(at.x(), at.y() - 9, width, 17), QColor(255, 255, 255, 220));
    p.setPen(QPen(s.Color, 2, s.Dashed ? Qt::DashLine : Qt::SolidLine));
    p.drawLine(QPointF(at.x() + 4, at.y()), QPointF(at.x() + 24, at.y()));
    p.setPen(Qt::black);
    p.drawText(QRectF(at.x() + 30, at.y() - 9, width - 30, 17), Qt::AlignLeft | Qt::AlignVCenter, s.Name);
}

}  // namespace

TSvgChart::TSvgChart(const QString &path, QSize size, const QString &title, const QString &caption)
    : FSize(size)
{
    FGenerator.setFileName(path);
    FGenerator.setSize(size);
    FGenerator.setViewBox(QRect(QPoint(0, 0), size));
    FGenerator.setTitle(title);
    FGenerator.setDescription(caption);
    FGenerator.setResolution(96);
    // The file name, size and resolution have to be set before this, because the generator does
    // not take them while a painter is active on it.
    FOpen = FPainter.begin(&FGenerator);
    if (!FOpen)
        return;
    FPainter.setRenderHint(QPainter::Antialiasing);
    FPainter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), Qt::white);
    FPainter.setPen(Qt::black);
    FPainter.setFont(TextFont(16, true));
    FPainter.drawText(QRectF(12, 6, size.width() - 24, TitleHeight - 6), Qt::AlignLeft | Qt::AlignVCenter,
                      title);
    FPainter.setFont(TextFont(11));
    FPainter.setPen(QColor(90, 90, 90));
    FPainter.drawText(QRectF(12, size.height() - CaptionHeight, size.width() - 24, CaptionHeight - 4),
                      Qt::AlignLeft | Qt::AlignVCenter, caption);
}

TSvgChart::~TSvgChart()
{
    // Ending the painter completes the SVG, and it has to happen while the generator it draws on
    // still exists.
    if (FOpen)
        FPainter.end();
}

void TSvgChart::Plot(const QRectF &area, const QString &heading, const TAxis &x, const TAxis &y,
                     const std::vector<TSeries> &series, const std::vector<TMark> &marks,
                     Qt::Alignment legend)
{
    if (!FOpen)
        return;
    QPainter &p = FPainter;
    // The frame is what remains of the area after the margins: an area of 400 by 300 at the origin
    // gives a frame from (62, 26), 324 wide and 228 high.
    const QRectF frame(area.left() + LeftRoom, area.top() + TopRoom, area.width() - LeftRoom - RightRoom,
                       area.height() - TopRoom - BottomRoom);
    // Takes data values to painter coordinates. The painter's y grows downwards, so the height is
    // subtracted from the bottom edge.
    const auto at = [&](double vx, double vy) {
        return QPointF(frame.left() + Position(x, vx) * frame.width(),
                       frame.bottom() - Position(y, vy) * frame.height());
    };

    p.setFont(TextFont(13, true));
    p.setPen(Qt::black);
    p.drawText(QRectF(frame.left(), area.top(), frame.width(), TopRoom - 4), Qt::AlignLeft | Qt::AlignBottom,
               heading);

    // The grid and the ticks.
    p.setFont(TextFont(11));
    // Measured with the 11-pixel font, which stays set to the end of Plot, so these widths also
    // hold for the legend's names.
    const QFontMetricsF metrics(p.font());
    // Ticks are drawn wherever they fall, without the test that points and marks get, so the
    // caller keeps them between Least and Most.
    for (const double tick : x.Ticks) {
        const QPointF point = at(tick, y.Least);
        p.setPen(QPen(QColor(225, 225, 225), 1));
        p.drawLine(QPointF(point.x(), frame.top()), QPointF(point.x(), frame.bottom()));
        p.setPen(Qt::black);
        p.drawText(QRectF(point.x() - 40, frame.bottom() + 4, 80, 16), Qt::AlignHCenter | Qt::AlignTop,
                   QString::number(tick, 'f', x.Decimals));
    }
    for (const double tick : y.Ticks) {
        const QPointF point = at(x.Least, tick);
        p.setPen(QPen(QColor(225, 225, 225), 1));
        p.drawLine(QPointF(frame.left(), point.y()), QPointF(frame.right(), point.y()));
        p.setPen(Qt::black);
        p.drawText(QRectF(area.left(), point.y() - 8, LeftRoom - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(tick, 'f', y.Decimals));
    }
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(frame);
    p.drawText(QRectF(frame.left(), frame.bottom() + 22, frame.width(), 18), Qt::AlignHCenter | Qt::AlignTop,
               x.Label);
    // The vertical label is drawn around a moved origin, turned to read upwards. Its rectangle is
    // as long as the frame is high and centred on that origin; restoring the painter brings back
    // the plain coordinates that the rest of the plot relies on.
    p.save();
    p.translate(area.left() + 12, frame.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-frame.height() / 2, -10, frame.height(), 18), Qt::AlignCenter, y.Label);
    p.restore();

    // Drawn only within the axes: the SVG output keeps no clip of its own.
    const auto inside = [&](const QPointF &point) {
        return point.x() >= x.Least && point.x() <= x.Most && point.y() >= y.Least && point.y() <= y.Most;
    };
    for (const TMark &mark : marks) {
        if (mark.X < x.Least || mark.X > x.Most)
            continue;
        const QPointF bottom = at(mark.X, y.Least);
        p.setPen(QPen(mark.Color, 1.5, Qt::DashLine));
        p.drawLine(QPointF(bottom.x(), frame.top()), QPointF(bottom.x(), frame.bottom()));
    }
    for (const TSeries &s : series) {
        p.setPen(QPen(s.Color, 2, s.Dashed ? Qt::DashLine : Qt::SolidLine));
        if (s.Line) {
            QPainterPath path;
            // Tells whether the previous point was inside. A point outside breaks the curve: with
            // two points in, one out and two in, the path has two separate pieces and no line
            // bridges the gap.
            bool drawing = false;
            for (const QPointF &point : s.Points) {
                if (!inside(point)) {
                    drawing = false;
                    continue;
                }
                if (drawing)
                    path.lineTo(at(point.x(), point.y()));
                else
                    path.moveTo(at(point.x(), point.y()));
                drawing = true;
            }
            // The dots of an earlier series leave their colour in the brush, which would fill the
            // area under this path.
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
        }
        if (s.Dots) {
            p.setBrush(s.Color);
            for (const QPointF &point : s.Points)
                if (inside(point))
                    p.drawEllipse(at(point.x(), point.y()), 3.5, 3.5);
        }
    }

    if (legend == Qt::Alignment())
        return;
    // The legend, in the corner asked for, inside the frame.
    std::vector<const TSeries *> listed;
    double widest = 0;
    for (const TSeries &s : series)
        if (!s.Name.isEmpty()) {
            listed.push_back(&s);
            // Of the 34 pixels, 30 are the line sample and the gap before the name; the rest is
            // spare room at the end.
            widest = std::max(widest, metrics.horizontalAdvance(s.Name) + 34);
        }
    const double left = legend & Qt::AlignRight ? frame.right() - widest - 12 : frame.left() + 8;
    // At the bottom, the first row is raised so that the last one ends 12 above the frame's edge:
    // with the edge at 254 and three names, the rows are at 206, 224 and 242.
    double row = legend & Qt::AlignBottom
                     ? frame.bottom() - 12 - LegendRowHeight * static_cast<double>(listed.size() - 1)
                     : frame.top() + 22;
    for (const TSeries *s : listed) {
        DrawLegendEntry(p, *s, QPointF(left, row), widest);
        row += LegendRowHeight;
    }
}

void TSvgChart::Legend(const QRectF &area, const std::vector<TSeries> &series)
{
    if (!FOpen)
        return;
    FPainter.setFont(TextFont(11));
    const QFontMetricsF metrics(FPainter.font());
    double widest = 0;
    // Ten pixels more than in Plot's legend, which keeps neighbouring columns apart.
    for (const TSeries &s : series)
        widest = std::max(widest, metrics.horizontalAdvance(s.Name) + 44);
    // An area 600 wide with entries of 170 takes three to a row, so index 4 lands in the second
    // column of the second row. The inner minimum avoids dividing by zero when there are no
    // series, the outer one a remainder by zero when a single entry is wider than the area.
    const int perRow = std::max(1, static_cast<int>(area.width() / std::max(widest, 1.0)));
    int index = 0;
    for (const TSeries &s : series) {
        if (s.Name.isEmpty())
            continue;
        const QPointF at(area.left() + (index % perRow) * widest,
                         area.top() + 9 + (index / perRow) * LegendRowHeight);
        DrawLegendEntry(FPainter, s, at, widest);
        // Only named series advance the index, so unnamed ones leave no holes in the rows.
        ++index;
    }
}

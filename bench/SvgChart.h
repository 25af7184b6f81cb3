#pragma once
// Charts drawn with QPainter into an SVG file through Qt's QSvgGenerator: a
// title, one or more plots (axes with ticks, curves, points, marks) and a
// caption that says where and when the figures were measured.

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QSvgGenerator>

#include <vector>

struct TAxis {
    QString Label;
    double Least = 0;
    double Most = 1;
    bool Log2 = false;          // powers of two apart the same distance
    std::vector<double> Ticks;  // where the labelled ticks go
    int Decimals = 0;           // of the tick labels
};

struct TSeries {
    QString Name;  // in the legend; empty: not listed
    QColor Color;
    std::vector<QPointF> Points;
    bool Line = true;
    bool Dots = false;
    bool Dashed = false;
};

// A dashed vertical line across the plot at X.
struct TMark {
    double X = 0;
    QColor Color;
};

class TSvgChart {
public:
    // Starts the picture; IsOpen says whether the file could be made.
    TSvgChart(const QString &path, QSize size, const QString &title, const QString &caption);
    ~TSvgChart();
    TSvgChart(const TSvgChart &) = delete;
    TSvgChart &operator=(const TSvgChart &) = delete;

    bool IsOpen() const { return FOpen; }
    QSize Size() const { return FSize; }

    // One plot within area (the axes' labels inside it too); points outside
    // the axes are left out. The legend goes in the corner asked for; with
    // no alignment, there is none (Legend draws one for several plots).
    void Plot(const QRectF &area, const QString &heading, const TAxis &x, const TAxis &y,
              const std::vector<TSeries> &series, const std::vector<TMark> &marks = {},
              Qt::Alignment legend = Qt::AlignTop | Qt::AlignLeft);

    // The named series in rows across area, as many to a row as fit.
    void Legend(const QRectF &area, const std::vector<TSeries> &series);

private:
    QSvgGenerator FGenerator;
    QPainter FPainter;
    QSize FSize;
    bool FOpen = false;
};

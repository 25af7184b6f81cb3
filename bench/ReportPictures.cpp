/*
 * Draws up to three SVG pictures from the benchmark's results: the distribution of exchange times,
 * the flasher against the number of devices, and the update time against an adapter's latency
 * timer. WriteReportPictures decides which results are present and calls one writer for each
 * picture. A writer gathers its points, works out axis ranges that hold both the data and the
 * reference lines, opens the chart and only then plots. Missing device times or a file that cannot
 * be opened end the work with std::runtime_error.
 */
#include "bench/ReportPictures.h"

#include "bench/ReportTable.h"
#include "bench/SvgChart.h"

#include <QDir>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace {

// The flasher has the same colour in all three pictures. In the adapter picture, which has no bare
// client, BareColor draws the line without an adapter.
const QColor WindowsColor(31, 119, 180);
const QColor FlasherColor(230, 120, 20);
const QColor BareColor(44, 160, 44);
const QColor WireColor(110, 110, 110);
const QColor LimitColor(200, 40, 40);
constexpr double LegendHeight = 44;     // two rows below the plots
constexpr double LeftRoomOfPlots = 62;  // where a plot's frame begins

QString CaptionOf(const TRunMachine &machine)
{
    // The two texts go in through one arg call, so a "%2" inside the first would not be replaced
    // by the second.
    return QStringLiteral(
               "korvana-bench, %1, %2, %3 cores, load average (1 min) %4 at the start, %5 at the end")
        .arg(QString::fromStdString(machine.StartedUtc), QString::fromStdString(machine.Processor))
        .arg(machine.AtStart.Cores)
        .arg(machine.AtStart.Load[0], 0, 'f', 1)
        .arg(machine.AtEnd.Load[0], 0, 'f', 1);
}

// About count ticks at 1, 2 or 5 times a power of ten between least and most.
std::vector<double> NiceTicks(double least, double most, int count, int &decimals)
{
    std::vector<double> ticks;
    const double span = most - least;
    // An empty or reversed range has no ticks; this returns before the logarithm below would be
    // given zero or a negative number, and leaves decimals as the caller set it.
    if (span <= 0)
        return ticks;
    // From 0 to 70 with a count of 6 the rough step is 11.67 and the power 10; 10 is too small, 20
    // is enough, so the ticks are 0, 20, 40 and 60. The factor 10 covers a rough step above five
    // times the power.
    const double rough = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (const double factor : {1.0, 2.0, 5.0, 10.0})
        if (power * factor >= rough) {
            step = power * factor;
            break;
        }
    // A step of 0.2 has a logarithm of about -0.7, floored to -1, so one decimal; steps of 1 and
    // more get none. The 1e-9 keeps a step of 0.1 from falling just under -1 through rounding and
    // getting two.
    decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    // Starts at the first multiple of the step that is not below least. The small allowance at the
    // end keeps the last tick when the repeated additions overshoot most by a rounding error.
    for (double tick = std::ceil(least / step) * step; tick <= most + step * 1e-6; tick += step)
        ticks.push_back(tick);
    return ticks;
}

// The axis keeps exactly the given ends; only the ticks are rounded, so the first and last tick
// may lie inside them.
TAxis AxisOver(const QString &label, double least, double most, int ticks = 6)
{
    TAxis axis;
    axis.Label = label;
    axis.Least = least;
    axis.Most = most;
    axis.Ticks = NiceTicks(least, most, ticks, axis.Decimals);
    return axis;
}

// Value at fraction of sorted, which is not empty.
double Quantile(const std::vector<double> &sorted, double fraction)
{
    // Rounds down and does not interpolate: of 1000 values, 0.999 gives 0.999 * 999 = 998.001, so
    // index 998, the second largest. The min below keeps a fraction above 1 on the last value.
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
    return sorted[std::min(index, sorted.size() - 1)];
}

// The cumulative curve of sorted values, in at most 600 steps.
std::vector<QPointF> CumulativeCurve(const std::vector<double> &sorted)
{
    std::vector<QPointF> points;
    const std::size_t n = sorted.size();
    const std::size_t stride = std::max<std::size_t>(1, n / 600);
    for (std::size_t i = 0; i < n; i += stride)
        points.emplace_back(sorted[i], static_cast<double>(i + 1) / static_cast<double>(n));
    // The stride may step over the largest value, so it is added here and the curve ends at a
    // share of 1. If the loop already reached it, the point is merely there twice. The values must
    // not be empty; WriteExchangeTimes throws before it would pass such a list.
    points.emplace_back(sorted.back(), 1.0);
    return points;
}

QString RoundsText(std::size_t rounds)
{
    return QStringLiteral("%1 %2").arg(rounds).arg(rounds == 1 ? QStringLiteral("round")
                                                               : QStringLiteral("rounds"));
}

QString Thousands(std::size_t n)
{
    return QLocale(QLocale::English).toString(static_cast<qulonglong>(n));
}

void CheckOpen(const TSvgChart &chart, const QString &path)
{
    if (!chart.IsOpen())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// Pools the exchanges of all paced rounds for each client and draws them as cumulative curves
// twice, side by side: once close to the wire's time, where the clients differ little, and once
// over nearly the whole range.
void WriteExchangeTimes(const TBenchResults &r, const QString &path)
{
    struct TClientTimes {
        QString Name;
        QColor Color;
        std::vector<double> Ms;
    };
    std::vector<TClientTimes> clients{{QStringLiteral("windows (offscreen)"), WindowsColor, {}},
                                      {QStringLiteral("korvana-flash"), FlasherColor, {}},
                                      {QStringLiteral("bare client"), BareColor, {}}};
    // One value per round, the median of that round's exchanges; the mark in the plots is the
    // median of these medians.
    std::vector<double> wire;
    for (const TPacedRound &round : r.PacedRounds) {
        const auto append = [](std::vector<double> &to, const std::vector<double> &from) {
            to.insert(to.end(), from.begin(), from.end());
        };
        append(clients[0].Ms, round.Windows.DeviceExchangeMs);
        append(clients[1].Ms, round.Flasher.DeviceExchangeMs);
        append(clients[2].Ms, round.Bare.DeviceExchangeMs);
        wire.push_back(round.Bare.WireMedianMs);
    }
    double least = 1e9;
    double most = 0;
    for (TClientTimes &client : clients) {
        // Checked before the chart is made, so a client without times stops the picture before its
        // file is opened. It also keeps Quantile and the mean from working on an empty list.
        if (client.Ms.empty())
            throw std::runtime_error("no device times for " + client.Name.toStdString());
        // Quantile and CumulativeCurve both rely on this order.
        std::sort(client.Ms.begin(), client.Ms.end());
        // The range runs from the lowest 0.2 % point to the highest 99.9 % point of the three
        // clients, so a few extreme exchanges do not squeeze the curves into a corner.
        least = std::min(least, Quantile(client.Ms, 0.002));
        most = std::max(most, Quantile(client.Ms, 0.999));
    }
    const double wireMs = Median(wire);
    // The wire's mark may lie left of the fastest client, so it takes part in the range. The
    // margin is 2 % on both sides: a least of 10 ms becomes 9.8 ms.
    least = std::min(least, wireMs) * 0.98;
    most *= 1.02;

    std::vector<TSeries> series;
    for (const TClientTimes &client : clients) {
        TSeries s;
        s.Name = QStringLiteral("%1: median %2 ms, mean %3 ms")
                     .arg(client.Name)
                     .arg(Median(client.Ms), 0, 'f', 3)
                     .arg(std::accumulate(client.Ms.begin(), client.Ms.end(), 0.0)
                              / static_cast<double>(client.Ms.size()),
                          0, 'f', 3);
        s.Color = client.Color;
        s.Points = CumulativeCurve(client.Ms);
        series.push_back(s);
    }
    // The count in the title is the windows client's, over all rounds together.
    const std::size_t exchanges = clients.front().Ms.size();
    const QSize size(1200, 600);
    TSvgChart chart(
        path, size,
        QStringLiteral("Time per exchange on the paced line, as the device saw it: %1, %2 exchanges "
                       "a client")
            .arg(RoundsText(r.PacedRounds.size()), Thousands(exchanges)),
        CaptionOf(r.Machine));
    CheckOpen(chart, path);
    const TAxis share = AxisOver(QStringLiteral("share of exchanges at most that long"), 0, 1, 5);
    const std::vector<TMark> marks{{wireMs, WireColor}};
    // The wire is drawn in the plots as a mark, not as a curve, so its entry without points is
    // added to a copy used for the legend alone.
    std::vector<TSeries> legend = series;
    legend.push_back(
        {QStringLiteral("wire: %1 ms, the median exchange's bytes at 10 bits each").arg(wireMs, 0, 'f', 3),
         WireColor,
         {},
         true,
         false,
         true});
    const double half = size.width() / 2.0;
    // Of the 600 units of height 600 - 34 - 26 - 44 = 496 are left for the plots; they end at 530
    // and the legend starts at 534.
    const QRectF left(0, 34, half, size.height() - 34 - 26 - LegendHeight);
    // From 3 % below the wire's time to 10 % above it; the second plot shows the same series and
    // marks over the wider range.
    chart.Plot(left, QStringLiteral("Near the wire's time"),
               AxisOver(QStringLiteral("time per exchange, ms"), wireMs * 0.97, wireMs * 1.10, 6), share,
               series, marks, Qt::Alignment());
    chart.Plot(left.translated(half, 0),
               QStringLiteral("All of them, to the 99.9th percentile of the slowest"),
               AxisOver(QStringLiteral("time per exchange, ms"), least, most, 6), share, series, marks,
               Qt::Alignment());
    chart.Legend(QRectF(LeftRoomOfPlots, left.bottom() + 4, size.width() - LeftRoomOfPlots, LegendHeight),
                 legend);
}

// Expects at least one step and the steps in ascending order of devices, since the first and last
// give the ends of the axis.
TAxis DevicesAxis(const std::vector<TDevicesStep> &steps)
{
    TAxis axis;
    axis.Label = QStringLiteral("paced devices at once");
    axis.Log2 = true;
    // On a logarithmic axis a factor leaves equal room on both sides: runs of 1 to 16 devices give
    // an axis from about 0.71 to 22.4.
    axis.Least = steps.front().Run.Devices / 1.4;
    axis.Most = steps.back().Run.Devices * 1.4;
    for (const TDevicesStep &step : steps)
        axis.Ticks.push_back(step.Run.Devices);
    return axis;
}

// Three panels over the same axis of devices: time, cores and memory. r.Flasher must be set and
// have steps, which WriteReportPictures checks first.
void WriteFlasherDevices(const TBenchResults &r, const QString &path)
{
    const std::vector<TDevicesStep> &steps = r.Flasher->Devices;
    // The first step is the base of the time ratios, so its point is drawn at 1. The panel's title
    // holds only while that step is the run with one device.
    const double one = steps.front().Run.SlowestDeviceSeconds();
    const auto curve = [&](auto figure) {
        std::vector<QPointF> points;
        for (const TDevicesStep &step : steps)
            points.emplace_back(step.Run.Devices, figure(step.Run));
        return points;
    };
    // least and most are starting values that the points can only widen, so a caller uses them to
    // keep a given range in view.
    const auto rangeOf = [](const std::vector<QPointF> &points, double least, double most) {
        for (const QPointF &point : points) {
            least = std::min(least, point.y());
            most = std::max(most, point.y());
        }
        return std::pair(least, most);
    };
    const QSize size(1080, 420);
    TSvgChart chart(path, size,
                    QStringLiteral("korvana-flash on paced devices at once, one run of each count"),
                    CaptionOf(r.Machine));
    CheckOpen(chart, path);
    const double panel = size.width() / 3.0;
    const QRectF top(0, 34, panel, size.height() - 34 - 26);
    const TAxis devices = DevicesAxis(steps);

    const auto ratios = curve([&](const TFlasherRun &run) { return Ratio(run.SlowestDeviceSeconds(), one); });
    const double limit = r.Targets.MaxDevicesRatio;
    // Starting from 0.99 and just above the limit keeps the target line inside the panel even when
    // the measured ratios stay far below it.
    const auto [ratioLeast, ratioMost] = rangeOf(ratios, 0.99, limit + 0.01);
    const double low = devices.Least;
    const double high = devices.Most;
    chart.Plot(top, QStringLiteral("slowest device / one device alone"), devices,
               AxisOver(QStringLiteral("time ratio"), ratioLeast - 0.005, ratioMost + 0.005, 5),
               {{QStringLiteral("measured"), FlasherColor, ratios, true, true, false},
                {QStringLiteral("target <= %1").arg(limit),
                 LimitColor,
                 {{low, limit}, {high, limit}},
                 true,
                 false,
                 true}});

    const auto cores = curve([](const TFlasherRun &run) { return run.CoreFraction(); });
    // The 0.05 keeps the axis from shrinking to nothing when the flasher used hardly any CPU, as
    // an axis without a span would have no ticks.
    chart.Plot(top.translated(panel, 0), QStringLiteral("the flasher's cores (CPU / wall)"), devices,
               AxisOver(QStringLiteral("cores"), 0, std::max(0.05, rangeOf(cores, 0, 0).second * 1.15), 5),
               {{QString(), FlasherColor, cores, true, true, false}});

    const auto memory = curve([](const TFlasherRun &run) { return run.PeakRssMB; });
    // Starting from 1 gives the axis at least 1.15 MB, even where the runs recorded a peak of 0.
    chart.Plot(top.translated(2 * panel, 0), QStringLiteral("the flasher's VmHWM"), devices,
               AxisOver(QStringLiteral("MB (10^6 bytes)"), 0, rangeOf(memory, 0, 1).second * 1.15, 5),
               {{QString(), FlasherColor, memory, true, true, false}});
}

// Sets the measured update times between two references: the wire alone, and the wire plus a full
// timer period for each answer. r.Adapter must be set and have rounds.
void WriteAdapterTimer(const TBenchResults &r, const QString &path)
{
    const TAdapterResults &a = *r.Adapter;
    const double wire = Median(Each(a.Rounds, [](const TAdapterRound &round) { return round.WireSeconds; }));
    std::vector<QPointF> measured;
    std::vector<QPointF> whole;
    double most = wire;
    for (std::size_t k = 0; k < AdapterTimersMs.size(); ++k) {
        // TimerSeconds runs parallel to AdapterTimersMs, so index k picks the same timer in each
        // round.
        const TSpread s =
            SpreadOf(Each(a.Rounds, [&](const TAdapterRound &round) { return round.TimerSeconds[k]; }));
        const double timer = AdapterTimersMs[k];
        measured.emplace_back(timer, s.Median);
        // With 1000 exchanges and a 16 ms timer this adds 1000 * 16 / 1000 = 16 s to the wire
        // time.
        whole.emplace_back(timer, wire + static_cast<double>(a.Exchanges) * timer / 1000.0);
        // Takes in the slowest round as well, though only the median is plotted, so the axis may
        // reach above the highest curve.
        most = std::max({most, s.Most, whole.back().y()});
    }
    const QSize size(860, 520);
    TSvgChart chart(path, size,
                    QStringLiteral("One update behind a simulated USB adapter, korvana-flash, %1")
                        .arg(RoundsText(a.Rounds.size())),
                    CaptionOf(r.Machine));
    CheckOpen(chart, path);
    TAxis timers;
    timers.Label = QStringLiteral("adapter latency timer, ms");
    timers.Least = 0;
    // Relies on the longest timer being the last entry of AdapterTimersMs.
    timers.Most = AdapterTimersMs.back() * 1.05;
    timers.Ticks = {0, 1, 2, 4, 8, 16};
    chart.Plot(
        QRectF(0, 34, size.width(), size.height() - 34 - 26),
        QStringLiteral("Update time, the median of the rounds"), timers,
        AxisOver(QStringLiteral("update time, s"), 0, most * 1.1, 6),
        {{QStringLiteral("measured"), FlasherColor, measured, true, true, false},
         {QStringLiteral("wire alone + the whole timer for each of %1 answers").arg(Thousands(a.Exchanges)),
          WireColor, whole, true, false, true},
         {QStringLiteral("no adapter: %1 s").arg(wire, 0, 'f', 1),
          BareColor,
          {{0, wire}, {timers.Most, wire}},
          true,
          false,
          true}});
}

}  // namespace

// Returns the paths of the pictures in the order they were made. A result that is absent just
// leaves its picture out, so the list may be empty. If a writer throws, the exception passes
// through and the caller gets no list, though earlier pictures may already have been started on
// disk.
QStringList WriteReportPictures(const TBenchResults &results, const QString &folder)
{
    QStringList written;
    const QDir dir(folder);
    if (!results.PacedRounds.empty()) {
        written << dir.filePath(QStringLiteral("exchange-times.svg"));
        WriteExchangeTimes(results, written.back());
    }
    // One step would give single points and no curve, so at least two are required. The test of
    // Flasher itself comes first because the writer dereferences it.
    if (results.Flasher && results.Flasher->Devices.size() > 1) {
        written << dir.filePath(QStringLiteral("flasher-devices.svg"));
        WriteFlasherDevices(results, written.back());
    }
    if (results.Adapter && !results.Adapter->Rounds.empty()) {
        written << dir.filePath(QStringLiteral("adapter-timer.svg"));
        WriteAdapterTimer(results, written.back());
    }
    return written;
}

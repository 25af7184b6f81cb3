#include "bench/BenchReport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <string>

namespace {

std::string Format(const char *format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

const char *Verdict(bool met)
{
    return met ? "met" : "MISSED";
}

void PrintRunRow(std::ostream &out, const char *name, const TExchangeFigures &f)
{
    char row[200];
    std::snprintf(row, sizeof row, "%-22s %9zu %9.3f %9.1f %9.3f %9.3f %9.3f %9.3f\n", name, f.Exchanges,
                  f.WallSeconds, f.ExchangesPerSecond, f.MedianMs, f.P99Ms, f.MaxMs, f.CpuSeconds);
    out << row;
}

QJsonObject RunJson(const TExchangeFigures &f)
{
    return QJsonObject{
        {"exchanges", static_cast<qint64>(f.Exchanges)},
        {"wall_s", f.WallSeconds},
        {"exchanges_per_s", f.ExchangesPerSecond},
        {"median_ms", f.MedianMs},
        {"p99_ms", f.P99Ms},
        {"max_ms", f.MaxMs},
        {"cpu_s", f.CpuSeconds},
    };
}

} // namespace

void PrintBenchReport(const TBenchResults &r, std::ostream &out)
{
    const bool ratioMet = r.WallRatio() <= r.Targets.MaxWallRatio;
    const bool waitMet = r.Wait.CpuPercentOfCore <= r.Targets.MaxWaitCpuPercent;
    const bool rssMet = r.PeakRssMB <= r.Targets.MaxPeakRssMB;

    out << "Firmware update, 7911 request/answer exchanges against korvana-sim on a pseudo-terminal\n\n";
    char header[200];
    std::snprintf(header, sizeof header, "%-22s %9s %9s %9s %9s %9s %9s %9s\n", "run", "exchanges", "wall s",
                  "exch/s", "median ms", "p99 ms", "max ms", "CPU s");
    out << header;
    PrintRunRow(out, "(a) through windows", r.Windows);
    PrintRunRow(out, "(b) bare client", r.Bare);
    out << "\n";
    out << "(c) one request waiting out its timeout: " << Format("%.3f", r.Wait.WallSeconds) << " s wall, "
        << Format("%.4f", r.Wait.CpuSeconds) << " s CPU, answer \"" << r.Wait.Answer << "\"\n\n";

    out << "target                          figure       limit   result\n";
    out << "wall ratio (a)/(b)           " << Format("%9.3f", r.WallRatio()) << "   <= "
        << Format("%5.2f", r.Targets.MaxWallRatio) << "   " << Verdict(ratioMet) << "\n";
    out << "CPU during the wait, % core  " << Format("%9.3f", r.Wait.CpuPercentOfCore) << "   <= "
        << Format("%5.2f", r.Targets.MaxWaitCpuPercent) << "   " << Verdict(waitMet) << "\n";
    out << "peak RSS, MB (10^6 bytes)    " << Format("%9.1f", r.PeakRssMB) << "   <= "
        << Format("%5.1f", r.Targets.MaxPeakRssMB) << "   " << Verdict(rssMet) << "\n\n";

    const QJsonObject json{
        {"benchmark", "korvana-update"},
        {"windows", RunJson(r.Windows)},
        {"bare", RunJson(r.Bare)},
        {"wall_ratio", r.WallRatio()},
        {"wait", QJsonObject{{"wall_s", r.Wait.WallSeconds},
                             {"cpu_s", r.Wait.CpuSeconds},
                             {"cpu_percent_of_core", r.Wait.CpuPercentOfCore}}},
        {"peak_rss_mb", r.PeakRssMB},
        {"targets", QJsonObject{{"wall_ratio_max", r.Targets.MaxWallRatio},
                                {"wait_cpu_percent_max", r.Targets.MaxWaitCpuPercent},
                                {"peak_rss_mb_max", r.Targets.MaxPeakRssMB},
                                {"wall_ratio_met", ratioMet},
                                {"wait_cpu_met", waitMet},
                                {"peak_rss_met", rssMet}}},
    };
    out << QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString() << std::endl;
}

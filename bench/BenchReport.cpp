#include "bench/BenchReport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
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

void PrintChattyLine(const TChattyLineFigures &c, const TBenchTargets &t, std::ostream &out, QJsonObject &json)
{
    const double rss = std::max(c.RssMaxMB, c.RssEndMB);
    const bool rssMet = rss <= t.MaxChattyRssMB;
    const bool p99Met = c.LatenessP99Ms <= t.MaxLatenessP99Ms;
    const bool maxMet = c.LatenessMaxMs <= t.MaxLatenessMs;
    char line[300];
    out << "Chatty line: " << Format("%.0f", c.Seconds)
        << " s of non-zero bytes with a 0x00 every 64 at full pty speed, terminal window open, DUMP capture on\n\n";
    std::snprintf(line, sizeof line,
                  "bytes sent %llu, handed over %llu, chunks accepted %llu, dropped whole %llu, e_Receive %d chars\n",
                  static_cast<unsigned long long>(c.BytesSent), static_cast<unsigned long long>(c.BytesReceived),
                  static_cast<unsigned long long>(c.ChunksAccepted), static_cast<unsigned long long>(c.ChunksDropped),
                  c.ReceiveFieldChars);
    out << line;
    std::snprintf(line, sizeof line, "RSS start %.1f MB, max %.1f MB, end %.1f MB; 50 ms timer: %llu ticks\n",
                  c.RssStartMB, c.RssMaxMB, c.RssEndMB, static_cast<unsigned long long>(c.TimerTicks));
    out << line;
    std::snprintf(line, sizeof line, "capture %llu bytes, expected %llu: %s\n\n",
                  static_cast<unsigned long long>(c.CaptureBytes),
                  static_cast<unsigned long long>(c.ExpectedCaptureBytes),
                  c.CaptureComplete ? "every byte of every accepted chunk" : "INCOMPLETE");
    out << line;
    out << "target                          figure       limit   result\n";
    out << "RSS, MB (10^6 bytes)         " << Format("%9.1f", rss) << "   <= " << Format("%5.1f", t.MaxChattyRssMB)
        << "   " << Verdict(rssMet) << "\n";
    out << "timer lateness p99, ms       " << Format("%9.1f", c.LatenessP99Ms) << "   <= "
        << Format("%5.1f", t.MaxLatenessP99Ms) << "   " << Verdict(p99Met) << "\n";
    out << "timer lateness max, ms       " << Format("%9.1f", c.LatenessMaxMs) << "   <= "
        << Format("%5.1f", t.MaxLatenessMs) << "   " << Verdict(maxMet) << "\n";
    out << "capture complete                " << (c.CaptureComplete ? "yes" : " no") << "               "
        << Verdict(c.CaptureComplete) << "\n\n";
    json.insert("chatty_line", QJsonObject{
        {"seconds", c.Seconds},
        {"bytes_sent", static_cast<qint64>(c.BytesSent)},
        {"bytes_received", static_cast<qint64>(c.BytesReceived)},
        {"chunks_accepted", static_cast<qint64>(c.ChunksAccepted)},
        {"chunks_dropped", static_cast<qint64>(c.ChunksDropped)},
        {"rss_start_mb", c.RssStartMB},
        {"rss_max_mb", c.RssMaxMB},
        {"rss_end_mb", c.RssEndMB},
        {"timer_ticks", static_cast<qint64>(c.TimerTicks)},
        {"lateness_p99_ms", c.LatenessP99Ms},
        {"lateness_max_ms", c.LatenessMaxMs},
        {"capture_bytes", static_cast<qint64>(c.CaptureBytes)},
        {"capture_complete", c.CaptureComplete},
        {"targets", QJsonObject{{"rss_mb_max", t.MaxChattyRssMB},
                                {"lateness_p99_ms_max", t.MaxLatenessP99Ms},
                                {"lateness_max_ms_max", t.MaxLatenessMs},
                                {"rss_met", rssMet},
                                {"lateness_p99_met", p99Met},
                                {"lateness_max_met", maxMet}}},
    });
}

} // namespace

void PrintBenchReport(const TBenchResults &r, std::ostream &out)
{
    if (!r.UpdateMeasured) {
        QJsonObject json{{"benchmark", "korvana-update"}};
        if (r.ChattyLine)
            PrintChattyLine(*r.ChattyLine, r.Targets, out, json);
        out << QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString() << std::endl;
        return;
    }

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

    QJsonObject json{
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
    if (r.ChattyLine)
        PrintChattyLine(*r.ChattyLine, r.Targets, out, json);
    out << QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString() << std::endl;
}

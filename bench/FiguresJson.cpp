/*
 * Writes the figures of a run or of a wait as one JSON object and reads them back, so that a child
 * process can hand its results to its parent. Writer and reader are tied only by their key
 * strings: a key renamed in one must be renamed in the other, because a missing key is no error
 * and reads as zero, an empty string or no times.
 */
#include "bench/FiguresJson.h"

#include <QJsonArray>

QJsonObject FiguresJson(const TExchangeFigures &f, bool exchangeTimes)
{
    // The CPU per exchange is the one derived value: 0.5 s over 1000 exchanges is written as 500
    // us. FiguresFromJson does not read it, since the struct works it out again from the two
    // fields it does read.
    QJsonObject json{
        {"exchanges", static_cast<qint64>(f.Exchanges)},
        {"wall_s", f.WallSeconds},
        {"exchanges_per_s", f.ExchangesPerSecond},
        {"median_ms", f.MedianMs},
        {"p99_ms", f.P99Ms},
        {"max_ms", f.MaxMs},
        {"cpu_s", f.CpuSeconds},
        {"cpu_us_per_exchange", f.CpuUsPerExchange()},
        {"cpu_median_us", f.CpuMedianUs},
        {"cpu_p99_us", f.CpuP99Us},
        {"wire_s", f.WireSeconds},
        {"wire_median_ms", f.WireMedianMs},
        {"peak_rss_mb", f.PeakRssMB},
    };
    if (exchangeTimes) {
        QJsonArray times;
        for (double ms : f.DeviceExchangeMs)
            times.append(ms);
        json.insert("device_exchange_ms", times);
    }
    return json;
}

TExchangeFigures FiguresFromJson(const QJsonObject &json)
{
    TExchangeFigures f;
    f.Exchanges = static_cast<std::size_t>(json.value("exchanges").toInteger());
    f.WallSeconds = json.value("wall_s").toDouble();
    f.ExchangesPerSecond = json.value("exchanges_per_s").toDouble();
    f.MedianMs = json.value("median_ms").toDouble();
    f.P99Ms = json.value("p99_ms").toDouble();
    f.MaxMs = json.value("max_ms").toDouble();
    f.CpuSeconds = json.value("cpu_s").toDouble();
    f.CpuMedianUs = json.value("cpu_median_us").toDouble();
    f.CpuP99Us = json.value("cpu_p99_us").toDouble();
    f.WireSeconds = json.value("wire_s").toDouble();
    f.WireMedianMs = json.value("wire_median_ms").toDouble();
    f.PeakRssMB = json.value("peak_rss_mb").toDouble();
    // Without the key, as when exchangeTimes was false, toArray gives an empty array and the times
    // stay empty.
    for (const QJsonValue &ms : json.value("device_exchange_ms").toArray())
        f.DeviceExchangeMs.push_back(ms.toDouble());
    return f;
}

QJsonObject WaitJson(const TTimeoutWait &w)
{
    return QJsonObject{{"wall_s", w.WallSeconds},
                       {"cpu_s", w.CpuSeconds},
                       {"cpu_percent_of_core", w.CpuPercentOfCore},
                       {"answer", QString::fromStdString(w.Answer)}};
}

TTimeoutWait WaitFromJson(const QJsonObject &json)
{
    TTimeoutWait w;
    w.WallSeconds = json.value("wall_s").toDouble();
    w.CpuSeconds = json.value("cpu_s").toDouble();
    w.CpuPercentOfCore = json.value("cpu_percent_of_core").toDouble();
    w.Answer = json.value("answer").toString().toStdString();
    return w;
}

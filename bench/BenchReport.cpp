/*
 * Turns the finished measurements into a readable report and one JSON object. PrintBenchReport
 * creates the object and passes it through the sections, which print their text and add their own
 * keys, so it is complete only after the last of them. It is then saved with the pictures if a
 * folder is given, and printed compactly as the report's last line.
 */
#include "bench/BenchReport.h"

#include "bench/AdapterReport.h"
#include "bench/ChattyLineReport.h"
#include "bench/FiguresJson.h"
#include "bench/FlasherReport.h"
#include "bench/PacedRoundsReport.h"
#include "bench/PtyPairsReport.h"
#include "bench/ReportPictures.h"
#include "bench/ReportTable.h"
#include "bench/RunMachine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <algorithm>
#include <stdexcept>

namespace {

// Both load readings are printed, so that a change in the machine's load during the run can be
// seen beside the figures.
void PrintMachine(const TRunMachine &m, std::ostream &out, QJsonObject &json)
{
    out << "korvana-bench, " << m.StartedUtc << ", " << m.Processor
        << "\n  at the start: " << MachineLoadText(m.AtStart)
        << "\n  at the end:   " << MachineLoadText(m.AtEnd) << "\n\n";
    json.insert("machine", QJsonObject{{"started", QString::fromStdString(m.StartedUtc)},
                                       {"processor", QString::fromStdString(m.Processor)},
                                       {"at_start", MachineJson(m.AtStart)},
                                       {"at_end", MachineJson(m.AtEnd)}});
}

// The limits come from the same TBenchTargets that the sections are given, so the note cannot
// drift from them. They are text only: nothing is added to the JSON here.
void PrintTargetsNote(const TBenchTargets &t, std::ostream &out)
{
    out << "Targets are ratios to a client measured in the same run (the bare client; for devices at once,\n"
           "one device alone), each the median of its rounds with their least and most. Other figures are\n"
           "printed without a limit: they move with the machine's load.\n"
           "  paced windows / bare client <= "
        << t.MaxPacedRatio << " (time), <= " << t.MaxPacedCpuRatio
        << " (CPU)\n  paced flasher / bare client <= " << t.MaxFlasherRatio
        << " (time), <= " << t.MaxFlasherCpuRatio
        << " (CPU)\n  N paced devices at once / one alone <= " << t.MaxDevicesRatio
        << " (the slowest device)\n  pty windows / bare client <= " << t.MaxPtyRatio << " (time)\n\n";
}

// One request's wait and the program's size: figures only.
void PrintWaits(const TBenchResults &r, std::ostream &out, QJsonObject &json)
{
    out << "One request waiting out its timeout: quiet folder " << Format("%.3f", r.QuietWait.WallSeconds)
        << " s wall, " << Format("%.4f", r.QuietWait.CpuSeconds) << " s CPU ("
        << Format("%.3f", r.QuietWait.CpuPercentOfCore) << " % of a core); busy folder (" << r.BusyFiles
        << " files, " << r.RenamesPerSecond
        << " renamed a second, the program started there, File used once) "
        << Format("%.3f", r.BusyWait.WallSeconds) << " s wall, " << Format("%.4f", r.BusyWait.CpuSeconds)
        << " s CPU (" << Format("%.3f", r.BusyWait.CpuPercentOfCore) << " % of a core), answer \""
        << r.BusyWait.Answer << "\"\n";
    // The largest peak over both lists of children, not a sum or a mean: peaks of 80, 95 and 90 MB
    // give 95. With no children it stays 0, which drops the text about them, while the JSON still
    // gets child_peak_rss_mb as 0.
    double childPeak = 0;
    for (const auto *runs : {&r.XvfbRuns, &r.OffscreenRuns})
        for (const TExchangeFigures &child : *runs)
            childPeak = std::max(childPeak, child.PeakRssMB);
    if (childPeak > 0)
        out << "Peak RSS of a program that ran one update (VmHWM of the Xvfb and offscreen children): "
            << Format("%.1f", childPeak) << " MB (10^6 bytes); ";
    out << "the bench's own after all its runs: " << Format("%.1f", r.PeakRssMB) << " MB\n\n";
    json.insert("quiet_wait", WaitJson(r.QuietWait));
    json.insert("busy_wait", WaitJson(r.BusyWait));
    json.insert("busy_files", r.BusyFiles);
    json.insert("child_peak_rss_mb", childPeak);
    json.insert("bench_peak_rss_mb", r.PeakRssMB);
}

// Replaces what the file held before. A write that takes fewer bytes than given counts as a
// failure, like a file that cannot be opened, and both throw.
void WriteFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

}  // namespace

// An exception from a section, from making the folder or from writing bench.json leaves this
// function before the closing JSON line is printed; only a failure of the pictures is caught.
void PrintBenchReport(const TBenchResults &r, std::ostream &out, const QString &folder)
{
    QJsonObject json{{"benchmark", "korvana-update"}};
    PrintMachine(r.Machine, out, json);
    PrintTargetsNote(r.Targets, out);
    // When the update was not measured its sections are skipped whole, so their keys are absent
    // from the JSON instead of holding zeros.
    if (r.UpdateMeasured) {
        out << "Firmware update, 7911 request/answer exchanges against korvana-sim on a pseudo-terminal.\n"
            << "CPU: the whole process, all threads. CPU us/ex: over the update, divided by its exchanges;\n"
            << "CPU med, p99: within one exchange, us.\n\n";
        ReportPtyPairs(r.PtyPairs, r.Targets, out, json);
        ReportPacedRounds(r.PacedRounds, r.Targets, out, json);
        ReportDisplayRuns(r.XvfbRuns, r.OffscreenRuns, out, json);
        PrintWaits(r, out, json);
    }
    // This part and the two after it are optional and independent of the update: each is
    // dereferenced only when it is set.
    if (r.Flasher)
        ReportFlasher(*r.Flasher, r.Targets, out, json);
    if (r.Adapter)
        ReportAdapter(*r.Adapter, out, json);
    if (r.ChattyLine)
        ReportChattyLine(*r.ChattyLine, out, json);

    // Taken after the last section has added its keys. The compact form has no line breaks, so a
    // program can read the whole result from one line.
    const QByteArray line = QJsonDocument(json).toJson(QJsonDocument::Compact);
    // An empty folder name means that no files are written; the report then goes only to the
    // stream.
    if (!folder.isEmpty()) {
        if (!QDir().mkpath(folder))
            throw std::runtime_error("cannot make " + folder.toStdString());
        const QString jsonPath = QDir(folder).filePath(QStringLiteral("bench.json"));
        // The same object as the printed line, indented for reading.
        WriteFile(jsonPath, QJsonDocument(json).toJson(QJsonDocument::Indented));
        // The line is left open here: the picture names continue it, and either the loop's end or
        // the catch below closes it.
        out << "Written: " << jsonPath.toStdString();
        // The figures are measured by now: a picture that fails costs only itself.
        try {
            // The pictures are all written before the first name is printed, so if that throws, no
            // picture is named, not even one already on disk.
            for (const QString &picture : WriteReportPictures(r, folder))
                out << ", " << QFileInfo(picture).fileName().toStdString();
            out << "\n";
        } catch (const std::exception &error) {
            // The leading line break ends the open "Written:" line, and the function goes on, so
            // the JSON line is still printed.
            out << "\nThe pictures were not all written: " << error.what() << "\n";
        }
    }
    // std::endl also flushes, so the result reaches a pipe or file at once.
    out << line.toStdString() << std::endl;
}

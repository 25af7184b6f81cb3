#pragma once
// Runs korvana-sim as a child process for end-to-end tests.
//
//   SimulatorProcess sim;
//   ASSERT_TRUE(sim.start({"--wrong", "N:200"})) << sim.errorText();
//   ... open sim.slavePath() as the serial port, run the tool ...
//   const auto report = sim.stop();
//   ASSERT_TRUE(report);
//   EXPECT_EQ(report->count("N"), 200);
//
// Unless the arguments name --report, the report goes to a private temporary
// directory that lives as long as this object.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// The simulator's JSON report, read back.
struct TSimReport {
    QString Reason;            // "running" (on request), "terminated", "hangup", "line-lost"
    QStringList Commands;      // "j", "I0A0B0C0D", "H05", "G07", "N", "L...", "k", "m", in order
    QList<qint64> Speeds;      // line speed at each command
    QList<qint64> ArrivalsUs;  // when each command was in, µs after the first
    QStringList IParams;       // hex data of every "I"
    QByteArray Image;          // data of all "N" blocks, in order (raw bytes)
    int Blocks = 0;
    bool BlocksInOrder = true;  // each block 16 bytes and sent only after the previous "0"
    QMap<QString, int> Counts;  // per command letter
    int BadChecksums = 0;
    qint64 BytesReceived = 0;
    qint64 AnswerWrites = 0;  // write() calls that carried answer bytes
    QJsonObject Json;         // everything, as read

    int Count(const QString &command) const { return Counts.value(command, 0); }

    static std::optional<TSimReport> FromJson(const QByteArray &text);
};

class TSimulatorProcess {
public:
    TSimulatorProcess();
    ~TSimulatorProcess();  // kills a simulator that still runs
    TSimulatorProcess(const TSimulatorProcess &) = delete;
    TSimulatorProcess &operator=(const TSimulatorProcess &) = delete;

    // The korvana-sim this build made.
    static QString ExecutablePath();

    // The waits below are deadlines for what must happen: generous, so that a
    // loaded machine running a sanitizer build never reaches them.
    static constexpr int DeadlineMs = 30'000;

    // Starts the simulator and waits for its first line, the slave's path.
    bool Start(const QStringList &arguments = {}, int timeoutMs = DeadlineMs);

    QString SlavePath() const { return FSlavePath; }
    QString ReportPath() const { return FReportPath; }
    qint64 ProcessId() const { return FProcess.processId(); }
    bool IsRunning() const { return FProcess.state() != QProcess::NotRunning; }

    // SIGUSR1, then waits until the simulator says the report is written.
    std::optional<TSimReport> RequestReport(int timeoutMs = DeadlineMs);
    // SIGTERM, waits for the exit, reads the final report (just reads it when
    // the simulator has already exited).
    std::optional<TSimReport> Stop(int timeoutMs = DeadlineMs);
    // Waits for an exit the simulator chose itself (--hangup-after).
    bool WaitForExit(int timeoutMs = DeadlineMs);
    // The report file as it is now.
    std::optional<TSimReport> ReadReport() const;
    // SIGKILL: no report.
    void Kill();

    int ExitCode() const { return FProcess.exitCode(); }
    // What went wrong, with whatever the simulator wrote to stderr.
    QString ErrorText();

private:
    bool WaitForLine(QByteArray &line, int timeoutMs);
    bool SendSignal(int signal);

    QProcess FProcess;
    QTemporaryDir FDirectory;
    QString FSlavePath;
    QString FReportPath;
    QString FError;
    QByteArray FStderr;
};

// korvana-demo: the main job shown without a screen. It starts a virtual X
// display, the simulated device and the program, then works the window as an
// operator would, through the X server: File, sample.kvn, Start. It says
// what it does, saves a screenshot at each step, and exits 0 when the status
// log ends with the completion line.

#include "tests/x11/KorvanaSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

namespace {

// Upper bounds in milliseconds, not delays: a wait ends as soon as its condition holds. The
// longest one guards the update, the shortest the answers to a single key or mouse step.
constexpr int ShowDeadlineMs = 30000;
constexpr int ReactDeadlineMs = 10000;
constexpr int UpdateDeadlineMs = 300000;  // a paced update takes about 45 s

void Say(const QString &text)
{
    // The text goes out in the local 8-bit encoding, and the flush makes each step visible at once
    // even when stdout is a pipe, which is otherwise buffered in blocks.
    std::printf("%s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

// Returns 1 so that a step can end the run with "return Fail(...)"; main keeps 2 for a wrong
// command line.
int Fail(const QString &text)
{
    std::fprintf(stderr, "korvana-demo: %s\n", text.toLocal8Bit().constData());
    return 1;
}

void Usage(std::FILE *to)
{
    std::fprintf(to, "usage: korvana-demo --package FILE --shots DIR [--report FILE] [--paced]\n");
}

// One run of the demo. The steps in Run depend on their order, since each starts from the window
// state the one before it has waited for.
class TDemo {
public:
    TDemo(QString package, QString shots) : FPackage(std::move(package)), FShots(std::move(shots)) {}

    int Run(const QStringList &simulatorOptions)
    {
        Say(QStringLiteral("Starting a virtual X display, the simulated device and the program..."));
        if (!FSession.Start(QFileInfo(FPackage).absolutePath(), simulatorOptions, ShowDeadlineMs))
            return Fail(FSession.ErrorText());
        Say(QStringLiteral("Display %1, device on %2 (COM1): the window \"%3\" is shown.")
                .arg(FSession.DisplayName(), FSession.Simulator().SlavePath(), MainWindowName.trimmed()));
        Shot(QStringLiteral("1-start"));

        Say(QStringLiteral("Pressing File..."));
        if (!FSession.HoverLights(OnFile, &TKorvanaSession::FileHighlighted, ReactDeadlineMs))
            return Fail(QStringLiteral("File did not light up under the mouse"));
        FSession.PressButton(OnFile);
        const auto dialog = X().WaitForWindow(FileDialogName, ShowDeadlineMs, true);
        if (!dialog)
            return Fail(QStringLiteral("no file dialog"));
        // No window manager runs on the virtual display, so the dialog must be given the keyboard
        // here, or the name typed below may not reach it.
        X().Activate(*dialog);
        // The result is ignored on purpose: the listed file is only wanted in the screenshot, and
        // the name is typed, not clicked.
        X().WaitUntil([&] { return FSession.ListedFile(*dialog).has_value(); }, ReactDeadlineMs);
        Shot(QStringLiteral("2-file-dialog"), *dialog);

        const QString name = QFileInfo(FPackage).fileName();
        Say(QStringLiteral("Choosing %1...").arg(name));
        // Only the bare file name is typed, so it relies on the dialog standing in the package's
        // folder, the one handed to Start above.
        X().Type(name);
        X().Key("Return");
        if (!X().WaitForNoWindow(FileDialogName, ReactDeadlineMs, true))
            return Fail(QStringLiteral("the file dialog did not close"));
        // A closed dialog does not yet mean an accepted package; the banner's colour is what
        // tells.
        if (!X().WaitUntil([this] { return FSession.BannerShows(FSession.Looks().SampleBanner); },
                           ReactDeadlineMs))
            return Fail(QStringLiteral("the package's banner did not show: not accepted"));
        Say(QStringLiteral("The package is verified: its notes and banner are shown."));
        Shot(QStringLiteral("3-package"));

        Say(QStringLiteral("Pressing Start..."));
        if (!FSession.HoverLights(OnStart, &TKorvanaSession::StartHighlighted, ReactDeadlineMs))
            return Fail(QStringLiteral("Start did not light up under the mouse"));
        FSession.PressButton(OnStart);
        // The picture is taken once a third of the blocks has arrived: 7680 / 3 = 2560, looked for
        // about every 250 ms. If that never happens, only the screenshot is skipped, and the wait
        // for the end below decides.
        if (X().WaitUntil(
                [this] {
                    const auto report = FSession.Simulator().RequestReport();
                    return report && report->Blocks >= 7680 / 3;
                },
                UpdateDeadlineMs, 250))
            Shot(QStringLiteral("4-updating"));
        const auto report = FSession.WaitForUpdateEnd(UpdateDeadlineMs);
        if (!report)
            return Fail(QStringLiteral("the update did not end"));
        Say(QStringLiteral("The device got %1 blocks; waiting for the log...").arg(report->Blocks));
        // A banner that does not change is no failure here; success is judged by the log's last
        // line alone.
        X().WaitUntil([this] { return FSession.BannerShows(FSession.Looks().BannerColour); },
                      ReactDeadlineMs);
        Shot(QStringLiteral("5-done"));

        std::optional<QStringList> log;
        // The device can be finished before the program has written its last line, so the log is
        // copied again until that line appears. Each try overwrites log, so after a timeout it
        // holds the last try's result, which may be none.
        X().WaitUntil(
            [&] {
                log = FSession.StatusLog(ReactDeadlineMs);
                return log && !log->isEmpty() && log->last() == UpdateComplete;
            },
            ReactDeadlineMs, 250);
        if (!log)
            return Fail(QStringLiteral("the status log could not be copied"));
        Say(QStringLiteral("Status log:"));
        for (const QString &line : *log)
            Say(QStringLiteral("  ") + line);
        // Kept for later, so that the program is closed and stopped the same way whether or not
        // the update completed.
        const bool complete = !log->isEmpty() && log->last() == UpdateComplete;

        Say(QStringLiteral("Pressing Exit..."));
        // Trouble with Exit does not change the exit code, because Stop below ends the session in
        // either case.
        if (FSession.HoverLights(OnExit, &TKorvanaSession::ExitHighlighted, ReactDeadlineMs)) {
            FSession.PressButton(OnExit);
            if (!FSession.WaitForProgramExit(ReactDeadlineMs))
                Say(QStringLiteral("The program did not close; it is stopped."));
        }
        FSession.Stop();
        Say(QStringLiteral("Screenshots in %1").arg(FShots));
        if (!complete)
            return Fail(QStringLiteral("the log does not end with \"%1\"").arg(UpdateComplete));
        Say(QStringLiteral("The update is complete."));
        return 0;
    }

private:
    TXDriver &X() { return FSession.X(); }
    TXWindowId Main() const { return FSession.MainWindow(); }

    // The main window, and the window over it when there is one.
    void Shot(const QString &name, TXWindowId over = 0)
    {
        // Geometry gives root coordinates, which are also those of the whole-screen grab, so the
        // area can be cut from it directly. For example, a main area of 632 x 446 at (0, 0) united
        // with a dialog of 700 x 500 at (100, 50) gives 800 x 550 at (0, 0).
        QRect area = X().Geometry(Main());
        if (over)
            area = area.united(X().Geometry(over));
        const QString path = QDir(FShots).filePath(name + QStringLiteral(".png"));
        if (X().GrabScreen().copy(area).save(path))
            Say(QStringLiteral("  screenshot %1").arg(path));
    }

    QString FPackage;
    QString FShots;
    TKorvanaSession FSession;
};

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QString package, shots, report;
    QStringList simulatorOptions;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        // An option that needs a value but comes last matches no branch and ends in the error
        // below, with exit code 2.
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(arg, "--package") == 0 && hasValue) {
            package = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(arg, "--shots") == 0 && hasValue) {
            shots = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(arg, "--report") == 0 && hasValue) {
            report = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(arg, "--paced") == 0) {
            simulatorOptions << QStringLiteral("--paced");
        } else if (std::strcmp(arg, "--help") == 0) {
            Usage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "korvana-demo: unknown or incomplete argument: %s\n", arg);
            Usage(stderr);
            return 2;
        }
    }
    if (package.isEmpty() || shots.isEmpty()) {
        Usage(stderr);
        return 2;
    }
    if (!QFileInfo(package).isFile())
        return Fail(QStringLiteral("no package at ") + package);
    if (!QDir().mkpath(shots))
        return Fail(QStringLiteral("cannot make ") + shots);
    if (!report.isEmpty())
        simulatorOptions << QStringLiteral("--report") << report;
    return TDemo(QFileInfo(package).absoluteFilePath(), QDir(shots).absolutePath()).Run(simulatorOptions);
}

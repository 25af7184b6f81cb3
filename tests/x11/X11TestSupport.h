#pragma once
// The fixture of the real-input suite: a fresh display, simulator and
// program per test, in a private folder holding sample.kvn.

#include "tests/x11/KorvanaSession.h"

#include <QDir>
#include <QTemporaryDir>

#include <iostream>

#include <gtest/gtest.h>

// Deadlines of the operator paths: generous for a busy machine; a path that
// works takes a fraction of them.
inline constexpr int ShowDeadlineMs = 30000;
inline constexpr int ReactDeadlineMs = 10000;
inline constexpr int UpdateDeadlineMs = 120000;

class X11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FWork.isValid());
        QString error;
        ASSERT_TRUE(WriteSamplePackage(PackagePath(), &error)) << error.toStdString();
        FSession.SetScale(Scale());
        FSession.SetScreen(Screen());
        FSession.SetProgramArguments(ProgramArguments());
        FSession.SetWindowManager(FramingWindowManager());
        ASSERT_TRUE(FSession.Start(FWork.path(), {}, ShowDeadlineMs)) << FSession.ErrorText().toStdString();
    }

    void TearDown() override
    {
        if (!HasFailure())
            return;
        std::cerr << "The program wrote:\n" << FSession.ProgramOutput().toStdString() << std::endl;
        SaveScreenOfFailure();
    }

    // The whole virtual screen at the failure, into the folder scripts/test
    // keeps ($KORVANA_TEST_ARTIFACTS), named after the test.
    void SaveScreenOfFailure()
    {
        const QString folder = qEnvironmentVariable("KORVANA_TEST_ARTIFACTS");
        const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
        if (folder.isEmpty() || test == nullptr || !S().DisplayRunning() || !QDir().mkpath(folder))
            return;
        QString name = QString::fromStdString(std::string(test->test_suite_name()) + "." + test->name());
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
        if (X().GrabScreen().save(path))
            std::cerr << "Screen at the failure: " << path.toStdString() << std::endl;
    }

    // The program's scale (QT_SCALE_FACTOR); empty: as the environment has none.
    virtual QString Scale() const { return {}; }
    // The virtual screen; empty: one that fits the windows at the scale.
    virtual QSize Screen() const { return {}; }
    // Whether a window manager frames the windows (the suite's own, a border
    // and a title strip); without it the display runs none.
    virtual bool FramingWindowManager() const { return false; }
    // The program's command line; the folder holds sample.kvn before it starts.
    virtual QStringList ProgramArguments() const { return {}; }
    double ScaleFactor() const { return Scale().isEmpty() ? 1.0 : Scale().toDouble(); }

    QString PackagePath() const { return FWork.filePath(QStringLiteral("sample.kvn")); }
    TKorvanaSession &S() { return FSession; }
    TXDriver &X() { return FSession.X(); }
    TXWindowId Main() const { return FSession.MainWindow(); }

    // Presses File and waits for the open dialog.
    TXWindowId OpenFileDialog()
    {
        EXPECT_TRUE(S().HoverLights(OnFile, &TKorvanaSession::FileHighlighted, ReactDeadlineMs))
            << "File did not light up under the mouse";
        S().PressButton(OnFile);
        const auto dialog = X().WaitForWindow(FileDialogName, ShowDeadlineMs, true);
        EXPECT_TRUE(dialog) << "no file dialog";
        if (dialog) {
            S().PressTaken();
            X().Activate(*dialog);
        }
        return dialog.value_or(0);
    }

    std::optional<TXWindowId> Activated(std::optional<TXWindowId> window)
    {
        if (window)
            X().Activate(*window);
        return window;
    }

    bool WaitForPackageShown()
    {
        return X().WaitUntil([this] { return S().BannerShows(S().Looks().SampleBanner); }, ReactDeadlineMs);
    }

    // The Tab key `count` times in the main window, Shift held when `back`.
    void Tabs(int count, bool back)
    {
        for (int i = 0; i < count; ++i) {
            if (back)
                X().Key("Tab", {"Shift_L"});
            else
                X().Key("Tab");
        }
    }

    // Opens the terminal window with the keyboard: from the status log, five
    // Tabs reach bbCallFormIO, Space presses it.
    std::optional<TXWindowId> OpenTerminalByKeyboard()
    {
        const double scale = Scale().isEmpty() ? 1.0 : Scale().toDouble();
        X().Click(Main(), OnStatusLog * scale);
        Tabs(5, false);
        X().Key("space");
        return Activated(X().WaitForWindow(TerminalWindowName, ReactDeadlineMs, true));
    }

    // DUMP is the terminal's third button: five Tabs from e_Send, where the
    // window starts, reach it; Space presses it.
    std::optional<TXWindowId> OpenDumpWindowFrom(TXWindowId terminal)
    {
        X().Activate(terminal);
        Tabs(5, false);
        X().Key("space");
        const auto dump = Activated(X().WaitForWindow(DumpWindowName, ReactDeadlineMs, true));
        EXPECT_TRUE(dump) << "the dump window did not open";
        return dump;
    }

    // Start lights up and, pressed, runs a whole update.
    void ExpectStartRunsTheUpdate()
    {
        ASSERT_TRUE(S().HoverLights(OnStart, &TKorvanaSession::StartHighlighted, ReactDeadlineMs))
            << "Start did not light up under the mouse";
        S().PressButton(OnStart);
        const auto report = S().WaitForUpdateEnd(UpdateDeadlineMs);
        if (!report) {
            // What the operator would read: the log says how the run ended.
            const std::optional<QStringList> log = S().StatusLog(ReactDeadlineMs);
            FAIL() << "the update did not end; the log reads: "
                   << (log ? log->join('|').toStdString() : std::string("(not copied)"));
        }
        EXPECT_EQ(report->Blocks, 7680);
        EXPECT_TRUE(report->BlocksInOrder);
        ASSERT_TRUE(
            X().WaitUntil([this] { return S().BannerShows(S().Looks().BannerColour); }, ReactDeadlineMs))
            << "the banner did not reach 100%";
        std::optional<QStringList> log;
        ASSERT_TRUE(WaitForLastLogLine(UpdateComplete, log))
            << "the log does not end with the completion line: " << LogText(log);
    }

    // Waits until the status log ends with line; log is the log as last
    // copied, for the failure's message.
    bool WaitForLastLogLine(const QString &line, std::optional<QStringList> &log)
    {
        return X().WaitUntil(
            [&] {
                log = S().StatusLog(ReactDeadlineMs);
                return log && !log->isEmpty() && log->last() == line;
            },
            ReactDeadlineMs, 250);
    }
    static std::string LogText(const std::optional<QStringList> &log)
    {
        return log ? log->join('|').toStdString() : std::string("(not copied)");
    }

    QTemporaryDir FWork;
    TKorvanaSession FSession;
};

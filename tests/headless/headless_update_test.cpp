// A whole update through headless lines against korvana-sim: the image the
// simulator assembles is the package's, the requests and speeds are the
// window's, devices run side by side in threads of their own, and Stop and
// a hang-up end an update as they should.

#include "tests/headless/HeadlessDevice.h"

#include "dialogue/DialogueTexts.h"
#include "dialogue/FirmwareUpdate.h"
#include "package/PackageExtract.h"
#include "package/PackageInspect.h"
#include "sim/harness/SimulatorProcess.h"
#include "tools/sample/SamplePackage.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>

#include <chrono>
#include <future>
#include <memory>
#include <random>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A verified, descrambled package, loaded as the window's File action loads it.
class TUpdatePackage {
public:
    explicit TUpdatePackage(std::uint32_t seed)
    {
        // The sample with an image that never repeats a block.
        TPackageContents contents = SamplePackageContents();
        std::mt19937 random(seed);
        for (auto &byte : contents.Image)
            byte = static_cast<std::uint8_t>(random());
        const std::string path = FDir.filePath(QStringLiteral("update.kvn")).toStdString();
        WritePackageFile(path, contents);  // a failed write shows as the load's error
        Loaded = std::make_unique<TLoadedPackage>();
        Error = LoadPackage(path, *Loaded);
        Image = QByteArray(reinterpret_cast<const char *>(contents.Image.data()),
                           static_cast<qsizetype>(contents.Image.size()));
    }

    std::span<const std::uint8_t> ToSend() const { return ImageToSend(Loaded->Buffer); }
    std::array<std::uint8_t, 4> Params() const { return ParameterBytes(Loaded->Sums); }

    QTemporaryDir FDir;
    std::unique_ptr<TLoadedPackage> Loaded;
    std::string Error;
    QByteArray Image;
};

struct TDeviceRun {
    TUpdateOutcome Outcome;
    std::vector<std::string> Log;
    std::vector<std::uint32_t> Speeds;
    std::uint32_t LateAnswers = 0;
    bool HungUp = false;
};

// One device's update on its own thread, as a flasher runs it.
TDeviceRun RunDevice(THeadlessLine &line, const TUpdatePackage &package)
{
    THeadlessDevice device(line);
    line.BeginRun();
    TDeviceRun run;
    run.Outcome = RunFirmwareUpdate(device, package.ToSend(), package.Params());
    line.EndRun();
    run.Log = device.Log;
    run.Speeds = device.Speeds;
    run.LateAnswers = line.LateAnswers();
    run.HungUp = line.HungUp();
    return run;
}

const TUpdatePackage &Package()
{
    static const TUpdatePackage package(20261221);
    return package;
}

class HeadlessUpdateTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Package().Error.empty()) << Package().Error; }
};

TEST_F(HeadlessUpdateTest, CompleteUpdateDeliversThePackagesImage)
{
    TSimulatorProcess sim;
    ASSERT_TRUE(sim.Start()) << sim.ErrorText().toStdString();
    THeadlessLine line;
    ASSERT_TRUE(line.Open(sim.SlavePath().toStdString(), 9600));

    const TDeviceRun run = RunDevice(line, Package());
    const auto report = sim.Stop();
    ASSERT_TRUE(report) << sim.ErrorText().toStdString();

    EXPECT_EQ(run.Outcome.Result, TUpdateResult::Completed);
    EXPECT_EQ(run.Outcome.BlocksSent, 7680u);
    EXPECT_TRUE(report->Image == Package().Image) << report->Blocks << " blocks";
    EXPECT_TRUE(report->BlocksInOrder);
    EXPECT_EQ(report->Commands.size(), 7911);
    EXPECT_EQ(report->IParams, QStringList{QStringLiteral("0102A0FF")});
    EXPECT_EQ(report->BadChecksums, 0);
    // "j", "I" and the first "H05" at 9600, the rest at 57600, and back.
    ASSERT_GE(report->Speeds.size(), 4);
    EXPECT_EQ(report->Speeds[0], 9600);
    EXPECT_EQ(report->Speeds[2], 9600);
    EXPECT_EQ(report->Speeds[3], 57600);
    EXPECT_EQ(report->Speeds.last(), 57600);  // the last "H05" goes out before the switch back
    EXPECT_EQ(run.Speeds, (std::vector<std::uint32_t>{57600, 9600}));
    ASSERT_FALSE(run.Log.empty());
    EXPECT_EQ(run.Log.front(), dialogue_text::Start);
    EXPECT_EQ(run.Log.back(), dialogue_text::UpdateDone);
    EXPECT_EQ(run.Log.size(), 10u);
    EXPECT_EQ(run.LateAnswers, 0u);
}

// Devices side by side, each on its own thread with its own line and
// packet records: one fails, the others complete, nobody waits on another.
TEST_F(HeadlessUpdateTest, DevicesInParallelThreads)
{
    const QStringList faults[] = {{}, {QStringLiteral("--wrong"), QStringLiteral("N:300")}, {}};
    constexpr int Devices = 3;
    TSimulatorProcess sims[Devices];
    THeadlessLine lines[Devices];
    for (int i = 0; i < Devices; ++i) {
        ASSERT_TRUE(sims[i].Start(faults[i])) << sims[i].ErrorText().toStdString();
        ASSERT_TRUE(lines[i].Open(sims[i].SlavePath().toStdString(), 9600));
    }
    std::future<TDeviceRun> runs[Devices];
    for (int i = 0; i < Devices; ++i)
        runs[i] = std::async(std::launch::async, [&, i] { return RunDevice(lines[i], Package()); });
    for (int i = 0; i < Devices; ++i) {
        const TDeviceRun run = runs[i].get();
        const auto report = sims[i].Stop();
        ASSERT_TRUE(report) << sims[i].ErrorText().toStdString();
        if (faults[i].isEmpty()) {
            EXPECT_EQ(run.Outcome.Result, TUpdateResult::Completed) << "device " << i;
            EXPECT_TRUE(report->Image == Package().Image) << "device " << i;
        } else {
            EXPECT_EQ(run.Outcome.Result, TUpdateResult::Aborted);
            EXPECT_EQ(run.Outcome.FailedRequest, TUpdateRequest::Block);
            EXPECT_EQ(run.Outcome.BlocksSent, 300u);
            EXPECT_EQ(run.Log.back(), dialogue_text::Error003);
            EXPECT_EQ(report->Count(QStringLiteral("N")), 300);
        }
    }
}

// The window's late-answer case, through a headless line: the first "L" is
// answered 3000 ms late, during the wait of block 66, whose refusal the
// device holds back. The late "0" is counted and does not confirm the block.
TEST_F(HeadlessUpdateTest, LateAnswerDoesNotConfirmTheNextBlock)
{
    TSimulatorProcess sim;
    ASSERT_TRUE(sim.Start({"--late", "L:1:3000", "--wrong", "N:66", "--late", "N:66:60000"}))
        << sim.ErrorText().toStdString();
    THeadlessLine line;
    ASSERT_TRUE(line.Open(sim.SlavePath().toStdString(), 9600));
    const TDeviceRun run = RunDevice(line, Package());
    const auto report = sim.Stop();
    ASSERT_TRUE(report);
    EXPECT_EQ(run.Outcome.Result, TUpdateResult::Aborted);
    EXPECT_EQ(run.Log.back(), dialogue_text::Error003);
    EXPECT_EQ(report->Count("N"), 66);
    EXPECT_EQ(report->Count("L"), 1);
    EXPECT_EQ(run.LateAnswers, 1u);
    EXPECT_EQ(line.CharRenderingText(), "TOA:???");  // block 66 got no answer of its own
}

// Stop mid-update (a signal in the flasher): the update ends without an
// error line, nothing more goes out, and the port can be opened again.
TEST_F(HeadlessUpdateTest, StopEndsTheUpdateAndSendsNothingMore)
{
    TSimulatorProcess sim;
    ASSERT_TRUE(sim.Start()) << sim.ErrorText().toStdString();
    const std::string port = sim.SlavePath().toStdString();
    auto line = std::make_unique<THeadlessLine>();
    ASSERT_TRUE(line->Open(port, 9600));
    THeadlessDevice device(*line);
    auto update = std::async(std::launch::async, [&] {
        return RunFirmwareUpdate(device, Package().ToSend(), Package().Params());
    });
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (device.Exchanges.load() < 500 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_GE(device.Exchanges.load(), 500u);
    line->Stop();
    ASSERT_EQ(update.wait_for(30s), std::future_status::ready);
    const TUpdateOutcome outcome = update.get();
    EXPECT_EQ(outcome.Result, TUpdateResult::Failed);
    EXPECT_NE(device.Log.back(), dialogue_text::Error003);

    // The request under way when the stop came may still be on its way to
    // the simulator: take its report once it holds every request begun
    // before the stop (the stopped one may never have been sent).
    const auto begun = static_cast<qsizetype>(device.Exchanges.load());
    auto before = sim.RequestReport();
    while (before && before->Commands.size() < begun - 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
        before = sim.RequestReport();
    }
    ASSERT_TRUE(before);
    EXPECT_GE(before->Commands.size(), begun - 1);
    EXPECT_LE(before->Commands.size(), begun);
    line.reset();  // released
    THeadlessLine again;
    EXPECT_TRUE(again.Open(port, 9600));
    const auto after = sim.Stop();
    ASSERT_TRUE(after);
    // Nothing beyond the requests begun before the stop ever went out.
    EXPECT_GE(after->Commands.size(), before->Commands.size());
    EXPECT_LE(after->Commands.size(), begun);
}

// The device goes away mid-update: the request under way gets no answer and
// the update ends with that request's error line.
TEST_F(HeadlessUpdateTest, HangUpEndsTheUpdate)
{
    TSimulatorProcess sim;
    ASSERT_TRUE(sim.Start({QStringLiteral("--hangup-after"), QStringLiteral("N:100")}))
        << sim.ErrorText().toStdString();
    THeadlessLine line;
    ASSERT_TRUE(line.Open(sim.SlavePath().toStdString(), 9600));
    const TDeviceRun run = RunDevice(line, Package());
    EXPECT_TRUE(sim.WaitForExit());
    EXPECT_EQ(run.Outcome.Result, TUpdateResult::Aborted);
    EXPECT_EQ(run.Outcome.FailedRequest, TUpdateRequest::Block);
    EXPECT_EQ(run.Outcome.BlocksSent, 100u);
    EXPECT_TRUE(run.HungUp);
    EXPECT_EQ(run.Log.back(), dialogue_text::Error003);
}

}  // namespace

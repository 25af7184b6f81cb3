#include "sim/SimulatorLoop.h"

#include "sim/AnswerFragments.h"
#include "sim/LineSpeed.h"
#include "sim/ReportWriter.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t DefaultSpeed = 9600;
constexpr std::size_t ReadChunk = 4096;
// Other traffic: short packets from the device's own address.
constexpr std::uint16_t OtherAddress = 0x9049;
constexpr std::uint8_t OtherCommand = 'h';
// A stray copy of an answer comes this long before the real one.
constexpr int StrayLeadMs = 50;
// The flood is frames of 64 bytes, each a frame start and 63 non-zero bytes;
// the one at FloodAddressHigh stands where an address's high byte would.
constexpr std::uint32_t FloodFrame = 64;
constexpr std::uint32_t FloodAddressHigh = 2;

// Used both for blocking and for the signalfd, which keeps the two sets equal. A signal in the
// signalfd's set but not blocked would still take its default action.
sigset_t ControlSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGUSR1);
    return set;
}

// A given seed makes the noise and flood bytes repeatable for the same sequence of draws.
std::uint32_t RandomSeed(const TSimOptions &options)
{
    if (options.Seed)
        return *options.Seed;
    std::random_device device;
    return device();
}

}  // namespace

bool TSimulatorLoop::BlockControlSignals()
{
    const sigset_t set = ControlSignals();
    // A closed stdout must not kill the device.
    std::signal(SIGPIPE, SIG_IGN);
    return sigprocmask(SIG_BLOCK, &set, nullptr) == 0;
}

TSimulatorLoop::TSimulatorLoop(TSimOptions options, std::unique_ptr<TSimPort> port)
    : FOptions(std::move(options)),
      FPort(std::move(port)),
      FModel(FOptions.Identity),
      FFaults(FOptions.Faults),
      FReceiver(std::make_unique<TLPacket>()),
      FInbound(FOptions.Paced),
      FOutbound(FOptions.Paced),
      FRandom(RandomSeed(FOptions)),
      FFragmentRandom(FOptions.FragmentSeed)
{
    ResetPacketRecord(*FReceiver);
    // A flood that starts at open or at a given request is not the first answer's.
    if (FOptions.FloodAtOpen || FOptions.Faults.FloodDuring)
        FFloodArmed = true;
    if (FOptions.FloodAtOpen)
        StartFlood();
}

TSimulatorLoop::~TSimulatorLoop()
{
    if (FSignalFd >= 0)
        close(FSignalFd);
    if (FTimerFd >= 0)
        close(FTimerFd);
}

// If only one descriptor could be created, the destructor closes it.
bool TSimulatorLoop::SetUpDescriptors(std::string &error)
{
    const sigset_t set = ControlSignals();
    FSignalFd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    FTimerFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (FSignalFd < 0 || FTimerFd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // The default 50 us of timer slack would add itself to every paced answer.
    if (FOptions.Paced)
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    return true;
}

// Asked anew for each booking and each recorded request, so a speed change between packets takes
// effect.
std::uint32_t TSimulatorLoop::CurrentSpeed() const
{
    if (FPort->LineFd() < 0)
        return DefaultSpeed;
    return ReadLineSpeed(FPort->LineFd()).value_or(DefaultSpeed);
}

// Returns 0 after a terminating signal or a hang-up fault, and 1 after a failed setup or a lost
// line.
int TSimulatorLoop::Run()
{
    std::string error;
    if (!SetUpDescriptors(error)) {
        std::fprintf(stderr, "korvana-sim: %s\n", error.c_str());
        return 1;
    }

    while (FRunning) {
        const TClock::time_point now = TClock::now();
        // Each of these three steps feeds the next, so an answer that falls due can reach the line
        // within the same pass.
        ReleaseDueAnswers(now);
        TakeDueChunks(now);
        WritePending();
        if (!FRunning)
            break;
        ArmTimer();

        // POLLOUT is asked for only while bytes are waiting. A line with room is writable nearly
        // all the time, and poll() would otherwise return at once on every pass.
        pollfd fds[3] = {
            {FPort->LineFd(), static_cast<short>(POLLIN | (FWriteBuffer.empty() ? 0 : POLLOUT)), 0},
            {FSignalFd, POLLIN, 0},
            {FTimerFd, POLLIN, 0},
        };
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            std::fprintf(stderr, "korvana-sim: poll: %s\n", std::strerror(errno));
            FStopReason = "line-lost";
            FLineLost = true;
            break;
        }
        // Reading takes the expiry off the timer, so it stops being readable; the count itself is
        // not needed.
        if (fds[2].revents & POLLIN) {
            std::uint64_t expirations = 0;
            [[maybe_unused]] const ssize_t n = read(FTimerFd, &expirations, sizeof expirations);
        }
        if (fds[1].revents & POLLIN)
            HandleSignals();
        // poll() reports POLLHUP and POLLERR without being asked. ReadLine's read() then tells
        // remaining bytes from a lost line.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR))
            ReadLine();
    }

    // After a hang-up the tool sees the line close without waiting for the report. After a
    // terminating signal the line stays open until the report has been dealt with, and the Close()
    // below ends it.
    if (FHangup || FLineLost)
        FPort->Close();
    WriteReport(FStopReason);
    FPort->Close();
    return FLineLost ? 1 : 0;
}

bool TSimulatorLoop::ReadLine()
{
    char chunk[ReadChunk];
    const ssize_t n = read(FPort->LineFd(), chunk, sizeof chunk);
    if (n > 0) {
        // The bytes were on their way since the tool wrote them, at the latest
        // now; from here on the schedule says when each has arrived.
        const auto count = static_cast<std::size_t>(n);
        FRecorder.OnBytesReceived(count);
        const TWireRun run = FInbound.Book(count, TClock::now(), CurrentSpeed());
        FeedReceiver(std::string_view(chunk, count), run);
        return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return false;
    // End of file or an error on the line: the device (or the pty) is gone.
    std::fprintf(stderr, "korvana-sim: line lost: %s\n", n == 0 ? "end of file" : std::strerror(errno));
    FStopReason = "line-lost";
    FLineLost = true;
    FRunning = false;
    return false;
}

void TSimulatorLoop::ReadWrittenLine()
{
    // A read that finds nothing has waited for the pseudo-terminal to pass on
    // what its far end had written, so every byte written before this call is
    // taken in.
    while (FRunning && FPort->LineFd() >= 0 && ReadLine()) {
    }
}

void TSimulatorLoop::FeedReceiver(std::string_view bytes, const TWireRun &run)
{
    // The receiver is drained after every byte that completes a packet, so its
    // FIFO never holds more than one read chunk. A request is taken at once;
    // its answer is booked from when its last byte arrives on the wire.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        FifoPush(FReceiver->Fifo, static_cast<std::uint8_t>(bytes[i]));
        // A completed packet that raised either bad counter is recorded as a bad checksum and gets
        // no answer.
        const std::int32_t badBefore = FReceiver->BadAnswerCount + FReceiver->BadOtherCount;
        AssemblePacket(*FReceiver);
        if (!FReceiver->PacketReady)
            continue;
        FReceiver->PacketReady = false;
        if (FReceiver->BadAnswerCount + FReceiver->BadOtherCount != badBefore) {
            FRecorder.OnBadChecksum();
            continue;
        }
        // `i` is the place of the request's last byte in this read. With two 20-byte requests in
        // one 40-byte read, the answers count from bytes 19 and 39, not both from the end of the
        // read.
        HandleRequest(ReadRequest(*FReceiver), run.EndOf(i));
        if (!FRunning)
            return;
    }
}

void TSimulatorLoop::HandleRequest(const TDeviceRequest &request, TClock::time_point arrived)
{
    FRecorder.OnRequest(request, CurrentSpeed(), arrived);
    const TFaultDecision decision = FFaults.OnRequest(request.Command);
    if (decision.Hangup) {
        FHangup = true;
        FStopReason = "hangup";
        FRunning = false;
        return;
    }
    if (decision.Silent)
        return;

    const std::string data = decision.Wrong ? TDeviceModel::Refusal : FModel.AnswerData(request);
    const std::string answer = FEncoder.Encode(
        FOptions.AnswerAddress, FOptions.AnswerLetter != 0 ? FOptions.AnswerLetter : request.Command, data,
        FOptions.BadChecksum);
    std::string bytes = NoiseBytes() + answer;
    for (int k = 0; k < FOptions.Others; ++k)
        bytes += FEncoder.EncodeShort(OtherAddress, OtherCommand);
    const bool acknowledgesBlock = request.Command == CommandBlock && data == TDeviceModel::Acknowledge;
    int delayMs = decision.DelayMs;
    if (decision.Stray && !FLastAnswer.empty()) {
        SendAnswer(FLastAnswer, false, arrived);
        delayMs = std::max(delayMs, StrayLeadMs);
    }
    FLastAnswer = answer;
    if (decision.FloodStarts && FOptions.FloodBytes > 0) {
        StartFlood();
        FBehindFlood.push_back({arrived, std::move(bytes), acknowledgesBlock});
        return;
    }
    if (delayMs > 0) {
        FDelayed.push_back(
            {arrived + std::chrono::milliseconds(delayMs), std::move(bytes), acknowledgesBlock});
        return;
    }
    SendAnswer(std::move(bytes), acknowledgesBlock, arrived);
    if (!FFloodArmed) {
        FFloodArmed = true;
        FFloodLeft = FOptions.FloodBytes;
    }
}

void TSimulatorLoop::SendAnswer(std::string bytes, bool acknowledgesBlock, TClock::time_point earliest)
{
    if (acknowledgesBlock)
        FRecorder.OnBlockAcknowledged();
    // Each piece is handed over apart from the one before it.
    const std::vector<std::string> pieces =
        AnswerPieces(bytes, FOptions.Fragment, FOptions.FragmentAt, FFragmentRandom);
    TClock::time_point pieceEarliest = earliest;
    for (const std::string &piece : pieces) {
        const TWireRun run = FOutbound.Book(piece.size(), pieceEarliest, CurrentSpeed());
        std::vector<TDeliveryChunk> chunks =
            FOptions.AdapterLatencyMs > 0
                ? ChunksThroughAdapter(piece, run, std::chrono::milliseconds(FOptions.AdapterLatencyMs))
                : ChunksAsDelivered(piece, run);
        for (TDeliveryChunk &chunk : chunks)
            FOutbox.push_back(std::move(chunk));
        pieceEarliest = run.End() + FragmentGap;
    }
}

void TSimulatorLoop::ReleaseDueAnswers(TClock::time_point now)
{
    // In the order they fall due; answers due at the same moment keep their order.
    std::stable_sort(FDelayed.begin(), FDelayed.end(),
                     [](const TDelayedAnswer &a, const TDelayedAnswer &b) { return a.Due < b.Due; });
    auto firstPending = FDelayed.begin();
    while (firstPending != FDelayed.end() && firstPending->Due <= now) {
        // Passes the due time and not `now`, so an answer due at 350 ms but released at 352 ms is
        // still booked from 350 ms.
        SendAnswer(std::move(firstPending->Bytes), firstPending->AcknowledgesBlock, firstPending->Due);
        ++firstPending;
    }
    FDelayed.erase(FDelayed.begin(), firstPending);
}

void TSimulatorLoop::TakeDueChunks(TClock::time_point now)
{
    // Booked in wire order, so the front is always the next to fall due.
    while (!FOutbox.empty() && FOutbox.front().Due <= now) {
        FWriteBuffer += FOutbox.front().Bytes;
        FOutbox.pop_front();
    }
}

void TSimulatorLoop::WritePending()
{
    TakeFloodBytes();
    while (!FWriteBuffer.empty()) {
        // Flood bytes go in slices whatever the answers' fragmenting.
        std::size_t count = FWriteBuffer.size();
        if (FFloodInBuffer > 0)
            count = FFloodInBuffer;
        else if (FOptions.Fragment == TFragmentMode::Bytes)
            count = 1;
        const ssize_t n = write(FPort->LineFd(), FWriteBuffer.data(), count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN)
                return;  // the tool is not reading; poll tells when there is room
            std::fprintf(stderr, "korvana-sim: write: %s\n", std::strerror(errno));
            FStopReason = "line-lost";
            FLineLost = true;
            FRunning = false;
            return;
        }
        FRecorder.OnAnswerWrite();
        FWriteBuffer.erase(0, static_cast<std::size_t>(n));
        FFloodInBuffer -= std::min(FFloodInBuffer, static_cast<std::size_t>(n));
        TakeFloodBytes();
    }
}

void TSimulatorLoop::StartFlood()
{
    FFloodLeft = FOptions.FloodBytes;
}

// The flood goes onto the wire in slices, so the write buffer stays small;
// answers booked meanwhile go out between two slices. The answer of the
// request the flood started at follows its last slice.
void TSimulatorLoop::TakeFloodBytes()
{
    constexpr std::uint32_t Slice = 65536;
    if (FFloodLeft == 0 || !FWriteBuffer.empty() || !FOutbox.empty())
        return;
    const std::uint32_t count = std::min(FFloodLeft, Slice);
    const std::uint32_t sent = FOptions.FloodBytes - FFloodLeft;
    FWriteBuffer.resize(count);
    std::uniform_int_distribution<int> nonZeroByte(1, 255);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t position = (sent + i) % FloodFrame;
        int byte = position == 0 ? 0 : nonZeroByte(FRandom);
        // Noise never reads as an answer: no answering address's high byte
        // where a packet's would be, so a wait ends only with the device's answer.
        if (position == FloodAddressHigh && (byte == 0x09 || byte == 0x01))
            byte |= 0x80;
        FWriteBuffer[i] = static_cast<char>(byte);
    }
    FFloodInBuffer = count;
    FFloodLeft -= count;
    if (FFloodLeft > 0)
        return;
    const TClock::time_point now = TClock::now();
    for (TDelayedAnswer &answer : FBehindFlood)
        SendAnswer(std::move(answer.Bytes), answer.AcknowledgesBlock, std::max(answer.Due, now));
    FBehindFlood.clear();
}

void TSimulatorLoop::ArmTimer()
{
    std::optional<TClock::time_point> next;
    auto consider = [&](TClock::time_point t) {
        if (!next || t < *next)
            next = t;
    };
    // The front of FOutbox is its earliest chunk, but FDelayed may have gained answers since it
    // was last sorted, so all of it is searched.
    if (!FOutbox.empty())
        consider(FOutbox.front().Due);
    for (const TDelayedAnswer &answer : FDelayed)
        consider(answer.Due);

    // An absolute deadline on the steady clock's own CLOCK_MONOTONIC: however
    // late this line runs, the wake-up stays where the schedule put it, and a
    // deadline already passed fires at once.
    itimerspec timer{};
    // With no deadline the zeroed value disarms the timer, and poll() waits for the line and
    // signals alone.
    if (next) {
        // 0 would disarm the timer.
        const auto ns = std::max<std::int64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(next->time_since_epoch()).count(), 1);
        // For example, 5250000000 ns becomes 5 s and 250000000 ns.
        timer.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        timer.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    }
    timerfd_settime(FTimerFd, TFD_TIMER_ABSTIME, &timer, nullptr);
}

void TSimulatorLoop::HandleSignals()
{
    signalfd_siginfo info{};
    while (read(FSignalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (info.ssi_signo == SIGUSR1) {
            // The report counts every request written before it was asked for,
            // though the poll that saw the signal may not have read them yet.
            ReadWrittenLine();
            if (!FRunning)
                return;
            WriteReport("running");
        } else {
            FStopReason = "terminated";
            FRunning = false;
        }
    }
}

void TSimulatorLoop::WriteReport(const char *reason)
{
    if (FOptions.ReportPath.empty())
        return;
    std::string error;
    if (!WriteFileAtomically(FOptions.ReportPath, ReportJson(FRecorder.Record(), reason), error)) {
        std::fprintf(stderr, "korvana-sim: report: %s\n", error.c_str());
        return;
    }
    // Printed only once the file is written, so whoever reads this line can open the report at
    // once. The flush matters because stdout is fully buffered when it is a pipe.
    std::printf("report %s\n", FOptions.ReportPath.c_str());
    std::fflush(stdout);
}

// Draws from 1 to 255, so the noise in front of an answer holds no zero byte. The result is empty
// when NoiseBytes is 0.
std::string TSimulatorLoop::NoiseBytes()
{
    std::uniform_int_distribution<int> nonZeroByte(1, 255);
    std::string noise;
    for (int i = 0; i < FOptions.NoiseBytes; ++i)
        noise.push_back(static_cast<char>(nonZeroByte(FRandom)));
    return noise;
}

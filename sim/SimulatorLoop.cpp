#include "sim/SimulatorLoop.h"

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

std::uint32_t RandomSeed(const SimOptions &options)
{
    if (options.Seed)
        return *options.Seed;
    std::random_device device;
    return device();
}

} // namespace

bool SimulatorLoop::BlockControlSignals()
{
    const sigset_t set = ControlSignals();
    // A closed stdout must not kill the device.
    std::signal(SIGPIPE, SIG_IGN);
    return sigprocmask(SIG_BLOCK, &set, nullptr) == 0;
}

SimulatorLoop::SimulatorLoop(SimOptions options, std::unique_ptr<SimPort> port)
    : m_options(std::move(options)),
      m_port(std::move(port)),
      m_model(m_options.Identity),
      m_faults(m_options.Faults),
      m_receiver(std::make_unique<TLPacket>()),
      m_inbound(m_options.Paced),
      m_outbound(m_options.Paced),
      m_random(RandomSeed(m_options))
{
    ResetPacketRecord(*m_receiver);
}

SimulatorLoop::~SimulatorLoop()
{
    if (m_signalFd >= 0)
        close(m_signalFd);
    if (m_timerFd >= 0)
        close(m_timerFd);
}

bool SimulatorLoop::SetUpDescriptors(std::string &error)
{
    const sigset_t set = ControlSignals();
    m_signalFd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    m_timerFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_signalFd < 0 || m_timerFd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // The default 50 us of timer slack would add itself to every paced answer.
    if (m_options.Paced)
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    return true;
}

std::uint32_t SimulatorLoop::CurrentSpeed() const
{
    if (m_port->LineFd() < 0)
        return DefaultSpeed;
    return ReadLineSpeed(m_port->LineFd()).value_or(DefaultSpeed);
}

int SimulatorLoop::Run()
{
    std::string error;
    if (!SetUpDescriptors(error)) {
        std::fprintf(stderr, "korvana-sim: %s\n", error.c_str());
        return 1;
    }

    while (m_running) {
        const Clock::time_point now = Clock::now();
        ReleaseDueAnswers(now);
        TakeDueChunks(now);
        WritePending();
        if (!m_running)
            break;
        ArmTimer();

        pollfd fds[3] = {
            {m_port->LineFd(), static_cast<short>(POLLIN | (m_writeBuffer.empty() ? 0 : POLLOUT)), 0},
            {m_signalFd, POLLIN, 0},
            {m_timerFd, POLLIN, 0},
        };
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            std::fprintf(stderr, "korvana-sim: poll: %s\n", std::strerror(errno));
            m_stopReason = "line-lost";
            m_lineLost = true;
            break;
        }
        if (fds[2].revents & POLLIN) {
            std::uint64_t expirations = 0;
            [[maybe_unused]] const ssize_t n = read(m_timerFd, &expirations, sizeof expirations);
        }
        if (fds[1].revents & POLLIN)
            HandleSignals();
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR))
            ReadLine();
    }

    if (m_hangup || m_lineLost)
        m_port->Close();
    WriteReport(m_stopReason);
    m_port->Close();
    return m_lineLost ? 1 : 0;
}

void SimulatorLoop::ReadLine()
{
    char chunk[ReadChunk];
    const ssize_t n = read(m_port->LineFd(), chunk, sizeof chunk);
    if (n > 0) {
        // The bytes were on their way since the tool wrote them, at the latest
        // now; from here on the schedule says when each has arrived.
        const auto count = static_cast<std::size_t>(n);
        m_recorder.OnBytesReceived(count);
        const WireRun run = m_inbound.Book(count, Clock::now(), CurrentSpeed());
        FeedReceiver(std::string_view(chunk, count), run);
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    // End of file or an error on the line: the device (or the pty) is gone.
    std::fprintf(stderr, "korvana-sim: line lost: %s\n", n == 0 ? "end of file" : std::strerror(errno));
    m_stopReason = "line-lost";
    m_lineLost = true;
    m_running = false;
}

void SimulatorLoop::FeedReceiver(std::string_view bytes, const WireRun &run)
{
    // The receiver is drained after every byte that completes a packet, so its
    // FIFO never holds more than one read chunk. A request is taken at once;
    // its answer is booked from when its last byte arrives on the wire.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        FifoPush(m_receiver->Fifo, static_cast<std::uint8_t>(bytes[i]));
        const std::int32_t badBefore = m_receiver->BadAnswerCount + m_receiver->BadOtherCount;
        AssemblePacket(*m_receiver);
        if (!m_receiver->PacketReady)
            continue;
        m_receiver->PacketReady = false;
        if (m_receiver->BadAnswerCount + m_receiver->BadOtherCount != badBefore) {
            m_recorder.OnBadChecksum();
            continue;
        }
        HandleRequest(ReadRequest(*m_receiver), run.EndOf(i));
        if (!m_running)
            return;
    }
}

void SimulatorLoop::HandleRequest(const DeviceRequest &request, Clock::time_point arrived)
{
    m_recorder.OnRequest(request, CurrentSpeed());
    const FaultDecision decision = m_faults.OnRequest(request.Command);
    if (decision.Hangup) {
        m_hangup = true;
        m_stopReason = "hangup";
        m_running = false;
        return;
    }
    if (decision.Silent)
        return;

    const std::string data = decision.Wrong ? DeviceModel::Refusal : m_model.AnswerData(request);
    std::string bytes = NoiseBytes()
        + m_encoder.Encode(m_options.AnswerAddress,
                           m_options.AnswerLetter != 0 ? m_options.AnswerLetter : request.Command, data,
                           m_options.BadChecksum);
    const bool acknowledgesBlock = request.Command == CommandBlock && data == DeviceModel::Acknowledge;
    if (decision.DelayMs > 0) {
        m_delayed.push_back({arrived + std::chrono::milliseconds(decision.DelayMs), std::move(bytes),
                             acknowledgesBlock});
        return;
    }
    SendAnswer(std::move(bytes), acknowledgesBlock, arrived);
}

void SimulatorLoop::SendAnswer(std::string bytes, bool acknowledgesBlock, Clock::time_point earliest)
{
    if (acknowledgesBlock)
        m_recorder.OnBlockAcknowledged();
    const WireRun run = m_outbound.Book(bytes.size(), earliest, CurrentSpeed());
    for (DeliveryChunk &chunk : ChunksAsDelivered(bytes, run))
        m_outbox.push_back(std::move(chunk));
}

void SimulatorLoop::ReleaseDueAnswers(Clock::time_point now)
{
    // In the order they fall due; answers due at the same moment keep their order.
    std::stable_sort(m_delayed.begin(), m_delayed.end(),
                     [](const DelayedAnswer &a, const DelayedAnswer &b) { return a.Due < b.Due; });
    auto firstPending = m_delayed.begin();
    while (firstPending != m_delayed.end() && firstPending->Due <= now) {
        SendAnswer(std::move(firstPending->Bytes), firstPending->AcknowledgesBlock, firstPending->Due);
        ++firstPending;
    }
    m_delayed.erase(m_delayed.begin(), firstPending);
}

void SimulatorLoop::TakeDueChunks(Clock::time_point now)
{
    // Booked in wire order, so the front is always the next to fall due.
    while (!m_outbox.empty() && m_outbox.front().Due <= now) {
        m_writeBuffer += m_outbox.front().Bytes;
        m_outbox.pop_front();
    }
}

void SimulatorLoop::WritePending()
{
    while (!m_writeBuffer.empty()) {
        const std::size_t count = m_options.Split ? 1 : m_writeBuffer.size();
        const ssize_t n = write(m_port->LineFd(), m_writeBuffer.data(), count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN)
                return;  // the tool is not reading; poll tells when there is room
            std::fprintf(stderr, "korvana-sim: write: %s\n", std::strerror(errno));
            m_stopReason = "line-lost";
            m_lineLost = true;
            m_running = false;
            return;
        }
        m_recorder.OnAnswerWrite();
        m_writeBuffer.erase(0, static_cast<std::size_t>(n));
    }
}

void SimulatorLoop::ArmTimer()
{
    std::optional<Clock::time_point> next;
    auto consider = [&](Clock::time_point t) {
        if (!next || t < *next)
            next = t;
    };
    if (!m_outbox.empty())
        consider(m_outbox.front().Due);
    for (const DelayedAnswer &answer : m_delayed)
        consider(answer.Due);

    // An absolute deadline on the steady clock's own CLOCK_MONOTONIC: however
    // late this line runs, the wake-up stays where the schedule put it, and a
    // deadline already passed fires at once.
    itimerspec timer{};
    if (next) {
        // 0 would disarm the timer.
        const auto ns = std::max<std::int64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(next->time_since_epoch()).count(), 1);
        timer.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        timer.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    }
    timerfd_settime(m_timerFd, TFD_TIMER_ABSTIME, &timer, nullptr);
}

void SimulatorLoop::HandleSignals()
{
    signalfd_siginfo info{};
    while (read(m_signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (info.ssi_signo == SIGUSR1) {
            WriteReport("running");
        } else {
            m_stopReason = "terminated";
            m_running = false;
        }
    }
}

void SimulatorLoop::WriteReport(const char *reason)
{
    if (m_options.ReportPath.empty())
        return;
    std::string error;
    if (!WriteFileAtomically(m_options.ReportPath, ReportJson(m_recorder.Record(), reason), error)) {
        std::fprintf(stderr, "korvana-sim: report: %s\n", error.c_str());
        return;
    }
    std::printf("report %s\n", m_options.ReportPath.c_str());
    std::fflush(stdout);
}

std::string SimulatorLoop::NoiseBytes()
{
    std::uniform_int_distribution<int> nonZeroByte(1, 255);
    std::string noise;
    for (int i = 0; i < m_options.NoiseBytes; ++i)
        noise.push_back(static_cast<char>(nonZeroByte(m_random)));
    return noise;
}

#pragma once
// The device's event loop: one poll() over the line, a signalfd and a timerfd.
// Requests are assembled from the line with the protocol's own receiver,
// answered after the fault plan has had its say, and recorded for the report.

#include "protocol/LPACKET.h"
#include "sim/AnswerEncoder.h"
#include "sim/DeviceModel.h"
#include "sim/FaultPlan.h"
#include "sim/LinePacer.h"
#include "sim/RequestRecord.h"
#include "sim/SimOptions.h"
#include "sim/SimPort.h"

#include <deque>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

class SimulatorLoop {
public:
    // Takes the port over. SIGTERM, SIGINT, SIGHUP and SIGUSR1 must already be
    // blocked in the calling thread (see BlockControlSignals), so they arrive
    // through the signalfd only.
    SimulatorLoop(SimOptions options, std::unique_ptr<SimPort> port);
    ~SimulatorLoop();
    SimulatorLoop(const SimulatorLoop &) = delete;
    SimulatorLoop &operator=(const SimulatorLoop &) = delete;

    // Runs until a terminating signal, a hang-up fault or a lost line; writes
    // the final report. Returns the process exit code.
    int Run();

    static bool BlockControlSignals();

private:
    using Clock = LinePacer::Clock;

    struct DelayedAnswer {
        Clock::time_point Due;
        std::string Bytes;
        bool AcknowledgesBlock;
    };

    bool SetUpDescriptors(std::string &error);
    std::uint32_t CurrentSpeed() const;
    void ReadLine();
    void FeedReceiver(std::string_view bytes, const WireRun &run);
    void HandleRequest(const DeviceRequest &request, Clock::time_point arrived);
    void SendAnswer(std::string bytes, bool acknowledgesBlock, Clock::time_point earliest);
    void ReleaseDueAnswers(Clock::time_point now);
    void TakeDueChunks(Clock::time_point now);
    void WritePending();
    void ArmTimer();
    void HandleSignals();
    void WriteReport(const char *reason);
    std::string NoiseBytes();

    SimOptions m_options;
    std::unique_ptr<SimPort> m_port;
    DeviceModel m_model;
    FaultPlan m_faults;
    AnswerEncoder m_encoder;
    RequestRecorder m_recorder;
    std::unique_ptr<TLPacket> m_receiver;  // ~1 MiB because of its FIFO
    LinePacer m_inbound;
    LinePacer m_outbound;
    std::deque<DeliveryChunk> m_outbox;  // booked answer bytes, in the order they fall due
    std::vector<DelayedAnswer> m_delayed;
    std::string m_writeBuffer;           // due, not yet taken by the line
    std::mt19937 m_random;
    int m_signalFd = -1;
    int m_timerFd = -1;
    bool m_running = true;
    bool m_hangup = false;
    bool m_lineLost = false;
    const char *m_stopReason = "terminated";
};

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

class TSimulatorLoop {
public:
    // Takes the port over. SIGTERM, SIGINT, SIGHUP and SIGUSR1 must already be
    // blocked in the calling thread (see BlockControlSignals), so they arrive
    // through the signalfd only.
    TSimulatorLoop(TSimOptions options, std::unique_ptr<TSimPort> port);
    ~TSimulatorLoop();
    TSimulatorLoop(const TSimulatorLoop &) = delete;
    TSimulatorLoop &operator=(const TSimulatorLoop &) = delete;

    // Runs until a terminating signal, a hang-up fault or a lost line; writes
    // the final report. Returns the process exit code.
    int Run();

    static bool BlockControlSignals();

private:
    using TClock = TLinePacer::TClock;

    struct TDelayedAnswer {
        TClock::time_point Due;
        std::string Bytes;
        bool AcknowledgesBlock;
    };

    bool SetUpDescriptors(std::string &error);
    std::uint32_t CurrentSpeed() const;
    // One read of the line; true when it took bytes in.
    bool ReadLine();
    // Reads until the line holds nothing more.
    void ReadWrittenLine();
    void FeedReceiver(std::string_view bytes, const TWireRun &run);
    void HandleRequest(const TDeviceRequest &request, TClock::time_point arrived);
    void SendAnswer(std::string bytes, bool acknowledgesBlock, TClock::time_point earliest);
    void ReleaseDueAnswers(TClock::time_point now);
    void TakeDueChunks(TClock::time_point now);
    void WritePending();
    void ArmTimer();
    void HandleSignals();
    void WriteReport(const char *reason);
    std::string NoiseBytes();
    void TakeFloodBytes();
    void StartFlood();

    TSimOptions FOptions;
    std::unique_ptr<TSimPort> FPort;
    TDeviceModel FModel;
    TFaultPlan FFaults;
    TAnswerEncoder FEncoder;
    TRequestRecorder FRecorder;
    std::unique_ptr<TLPacket> FReceiver;  // ~1 MiB because of its FIFO
    TLinePacer FInbound;
    TLinePacer FOutbound;
    std::deque<TDeliveryChunk> FOutbox;  // booked answer bytes, in the order they fall due
    std::vector<TDelayedAnswer> FDelayed;
    std::string FWriteBuffer;      // due, not yet taken by the line
    std::uint32_t FFloodLeft = 0;  // flood bytes still to go, once the first answer is out
    bool FFloodArmed = false;
    std::size_t FFloodInBuffer = 0;            // flood bytes at the front of FWriteBuffer
    std::vector<TDelayedAnswer> FBehindFlood;  // answers that go out once the flood is through
    std::string FLastAnswer;                   // the answer packet sent last, for a stray copy
    std::mt19937 FRandom;
    std::mt19937 FFragmentRandom;
    int FSignalFd = -1;
    int FTimerFd = -1;
    bool FRunning = true;
    bool FHangup = false;
    bool FLineLost = false;
    const char *FStopReason = "terminated";
};

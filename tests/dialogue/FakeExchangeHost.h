#pragma once
// A host for the command exchange that plays the line from a script: what
// the device does after each sent line is a list of events (chunks of bytes,
// a timer tick, the line lost) that the waits then take one by one. A wait
// with no event left is the timer running out. Every call is recorded.

#include "dialogue/CommandExchange.h"
#include "dialogue/HeadlessLine.h"
#include "dialogue/PacketLine.h"
#include "protocol/LPACKET.h"
#include "sim/AnswerEncoder.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct TLineEvent {
    // Replay hands the exchange the last answer notification again, as one
    // handled late would come: after a later send, with no chunk before it.
    enum TKind { Chunk, Tick, Lost, Replay } Kind = Chunk;
    std::string Bytes;
};

inline TLineEvent ChunkEvent(std::string bytes)
{
    return {TLineEvent::Chunk, std::move(bytes)};
}
inline TLineEvent TickEvent()
{
    return {TLineEvent::Tick, {}};
}
inline TLineEvent LostEvent()
{
    return {TLineEvent::Lost, {}};
}
inline TLineEvent ReplayEvent()
{
    return {TLineEvent::Replay, {}};
}

// A packet as the device puts it on the line, behind its frame start.
inline std::string DevicePacket(std::uint16_t address, std::uint8_t command, const std::string &data)
{
    auto packet = std::make_unique<TLPacket>();  // a megabyte of FIFO: not on the stack
    ResetPacketRecord(*packet);
    BuildPacket(*packet, address, command, data);
    return std::string(FramePrefix) + GetWireText(*packet);
}

// An answer as the simulated device sends it: a long packet from 0901 whose
// command byte repeats the request's letter (bit 7 set for a lower-case one).
inline std::string AnswerPacket(std::uint8_t letter, const std::string &data)
{
    static TAnswerEncoder encoder;
    return encoder.Encode(DefaultAnswerAddress, letter, data, false);
}

class TFakeExchangeHost final : public TExchangeHost {
public:
    TFakeExchangeHost() : Exchange(Records.Line(), *this) {}

    // What the device does after a sent line; nothing by default.
    std::function<std::vector<TLineEvent>(const std::string &line)> Device;
    std::string Address = "9049";

    TOwnPacketRecords Records;
    TCommandExchange Exchange;
    TStoredField Hex, Char, Answer;

    std::vector<std::string> Calls;  // "began", "start 2500", "send 9049j", "wait", "stop", "ended"
    bool SendThrows = false;         // the send fails as an exception
    std::vector<std::string> Sent;
    std::vector<std::string> Frames;  // the bytes the sent lines make on the wire
    // The storage as it was when each line went out.
    std::vector<std::string> HexAtSend, CharAtSend, AnswerAtSend;
    std::size_t Waits = 0;
    std::deque<TLineEvent> Pending;
    TAnswerNotice LastNotice;  // the last notification handed over

    std::string Send(const std::string &command, int shown = 1)
    {
        return Exchange.SendCommand(command, Answer, shown);
    }

    TAnswerField &HexRendering() override { return Hex; }
    TAnswerField &CharRendering() override { return Char; }
    std::string DeviceAddress() override { return Address; }
    void SendLine(const std::string &line) override
    {
        Calls.push_back("send " + line);
        if (SendThrows)
            throw std::runtime_error("the send failed");
        Sent.push_back(line);
        HexAtSend.push_back(Hex.Text());
        CharAtSend.push_back(Char.Text());
        AnswerAtSend.push_back(Answer.Text());
        TPacketLine packets = Records.Line();
        packets.ClearLastPacket();
        Frames.push_back(packets.FramedRequest(line, false));
        if (Device)
            for (TLineEvent &event : Device(line))
                Pending.push_back(std::move(event));
    }
    void StartAnswerTimer(int ms) override
    {
        Calls.push_back("start " + std::to_string(ms));
        FRunning = true;
    }
    void StopAnswerTimer() override
    {
        Calls.push_back("stop");
        FRunning = false;
    }
    bool AnswerTimerRunning() const override { return FRunning; }
    void WaitForEvents() override
    {
        ++Waits;
        Calls.push_back("wait");
        if (Pending.empty()) {
            Exchange.TimerTick();
            return;
        }
        const TLineEvent event = Pending.front();
        Pending.pop_front();
        switch (event.Kind) {
        case TLineEvent::Chunk: {
            const auto *bytes = reinterpret_cast<const std::uint8_t *>(event.Bytes.data());
            // Delivered as the window and the headless line deliver: after the chunk.
            const TChunkReceipt receipt =
                Records.Line().ReceiveChunk(bytes, static_cast<std::uint32_t>(event.Bytes.size()));
            for (const TAnswerNotice &answer : receipt.Answers) {
                LastNotice = answer;
                Exchange.AnswerNotified(answer);
            }
            break;
        }
        case TLineEvent::Tick: Exchange.TimerTick(); break;
        case TLineEvent::Lost: Exchange.LineLost(); break;
        case TLineEvent::Replay: Exchange.AnswerNotified(LastNotice); break;
        }
    }
    void ExchangeBegan() override { Calls.push_back("began"); }
    void ExchangeEnded() override { Calls.push_back("ended"); }

private:
    bool FRunning = false;
};

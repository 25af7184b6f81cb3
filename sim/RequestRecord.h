#pragma once
// What the device has received so far, for the report.

#include "sim/DeviceRequest.h"
#include "sim/LinePacer.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct TRequestRecord {
    std::vector<std::string> Commands;  // RequestName of every request, in order
    std::vector<std::uint32_t> Speeds;  // line speed when each request was complete
    // When each request's last byte was in, on the line's schedule, in µs
    // after the first request's: the time between two is one exchange as the
    // device sees it, the tool's turn-around included.
    std::vector<std::int64_t> ArrivalsUs;
    std::vector<std::string> Parameters;  // data of every "I", in order
    std::string Image;                    // data of every "N", in order
    std::map<std::string, int> Counts;    // per command letter
    bool BlocksInOrder = true;
    int BadChecksums = 0;
    std::uint64_t BytesReceived = 0;
    std::uint64_t AnswerWrites = 0;  // write() calls that carried answer bytes
};

// Keeps the record. A block counts as in order when it holds 16 bytes and the
// block before it was acknowledged with "0" before it arrived; a tool that
// moves on past a refused, lost or late block shows up as out of order.
class TRequestRecorder {
public:
    void OnBytesReceived(std::size_t count) { FRecord.BytesReceived += count; }
    void OnBadChecksum() { ++FRecord.BadChecksums; }
    void OnAnswerWrite() { ++FRecord.AnswerWrites; }
    void OnRequest(const TDeviceRequest &request, std::uint32_t lineSpeed, TLineClock::time_point arrived);
    // The "0" for the latest block has gone to the line.
    void OnBlockAcknowledged() { FBlockPending = false; }

    const TRequestRecord &Record() const { return FRecord; }

private:
    TRequestRecord FRecord;
    bool FBlockPending = false;
    TLineClock::time_point FFirstArrival{};
};

#include "sim/RequestRecord.h"

#include "protocol/LPACKET.h"

void TRequestRecorder::OnRequest(const TDeviceRequest &request, std::uint32_t lineSpeed,
                                 TLineClock::time_point arrived)
{
    if (FRecord.Commands.empty())
        FFirstArrival = arrived;
    FRecord.Commands.push_back(RequestName(request));
    FRecord.Speeds.push_back(lineSpeed);
    FRecord.ArrivalsUs.push_back(
        std::chrono::duration_cast<std::chrono::microseconds>(arrived - FFirstArrival).count());
    ++FRecord.Counts[CommandName(request.Command)];
    if (request.Command == CommandParameters)
        FRecord.Parameters.push_back(request.Data);
    if (request.Command == CommandBlock) {
        if (FBlockPending || request.Data.size() != MaxDataBytes)
            FRecord.BlocksInOrder = false;
        FRecord.Image += request.Data;
        FBlockPending = true;
    }
}

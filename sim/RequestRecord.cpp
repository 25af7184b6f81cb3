/*
 * Adds each completed request to the report's record and checks that firmware blocks arrive full
 * and acknowledged.
 */
#include "sim/RequestRecord.h"

#include "protocol/LPACKET.h"

void TRequestRecorder::OnRequest(const TDeviceRequest &request, std::uint32_t lineSpeed)
{
    FRecord.Commands.push_back(RequestName(request));
    FRecord.Speeds.push_back(lineSpeed);
    ++FRecord.Counts[CommandName(request.Command)];
    if (request.Command == CommandParameters)
        FRecord.Parameters.push_back(request.Data);
    if (request.Command == CommandBlock) {
        // Tested before the flag is set, so the first block never finds one pending.
        if (FBlockPending || request.Data.size() != MaxDataBytes)
            FRecord.BlocksInOrder = false;
        FRecord.Image += request.Data;
        FBlockPending = true;
    }
}

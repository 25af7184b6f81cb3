#include "sim/RequestRecord.h"

#include "protocol/LPACKET.h"

void RequestRecorder::OnRequest(const DeviceRequest &request, std::uint32_t lineSpeed)
{
    m_record.Commands.push_back(RequestName(request));
    m_record.Speeds.push_back(lineSpeed);
    ++m_record.Counts[CommandName(request.Command)];
    if (request.Command == CommandParameters)
        m_record.Parameters.push_back(request.Data);
    if (request.Command == CommandBlock) {
        if (m_blockPending || request.Data.size() != MaxDataBytes)
            m_record.BlocksInOrder = false;
        m_record.Image += request.Data;
        m_blockPending = true;
    }
}

#include "AnswerDecoding.h"

#include "protocol/AnswerText.h"
#include "protocol/WireFormat.h"

AnswerAssembler::AnswerAssembler() : m_packet(std::make_unique<TLPacket>())
{
    ResetPacketRecord(*m_packet);
}

std::optional<DecodedAnswer> AnswerAssembler::Push(const std::string &bytes)
{
    for (char c : bytes)
        FifoPush(m_packet->Fifo, static_cast<std::uint8_t>(c));
    while (FifoHasData(m_packet->Fifo)) {
        const std::int32_t goodBefore = m_packet->GoodAnswerCount + m_packet->GoodOtherCount;
        AssemblePacket(*m_packet);
        if (!m_packet->PacketReady)
            continue;
        m_packet->PacketReady = false;
        DecodedAnswer answer;
        answer.Address = static_cast<std::uint16_t>((m_packet->Bytes[2] << 8) | m_packet->Bytes[3]);
        answer.Command = m_packet->Bytes[CommandBytePos];
        answer.IsAnswer = m_packet->IsAnswer;
        answer.ChecksumOk = m_packet->GoodAnswerCount + m_packet->GoodOtherCount != goodBefore;
        answer.Text = AnswerText(m_packet->CharText);
        return answer;
    }
    return std::nullopt;
}

std::optional<DecodedAnswer> DecodeAnswer(const std::string &wire)
{
    AnswerAssembler assembler;
    return assembler.Push(wire);
}

#include "bench/RawLine.h"

#include "protocol/AnswerText.h"
#include "protocol/CommandLine.h"
#include "protocol/HexText.h"
#include "protocol/LPACKET.h"
#include "sim/LineSpeed.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int AnswerTimeoutMs = 2500;

} // namespace

TRawLine::TRawLine(const std::string &path, std::uint16_t address)
    : m_address(address), m_send(std::make_unique<TLPacket>()), m_receive(std::make_unique<TLPacket>())
{
    ResetPacketRecord(*m_send);
    ResetPacketRecord(*m_receive);
    m_fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return;
    termios settings{};
    tcgetattr(m_fd, &settings);
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    tcsetattr(m_fd, TCSANOW, &settings);
    SetLineSpeed(9600);
}

TRawLine::~TRawLine()
{
    if (m_fd >= 0)
        close(m_fd);
}

void TRawLine::SetLineSpeed(std::uint32_t bitsPerSecond)
{
    ::SetLineSpeed(m_fd, bitsPerSecond);
    m_speed = bitsPerSecond;
}

std::string TRawLine::Exchange(const std::string &command)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(AnswerTimeoutMs);
    const std::string line = WordToHex(m_address) + command.substr(0, command.find('\0'));
    const std::string wire = FramedRequest(*m_send, line, false);
    const std::string noAnswer(NoAnswerText);
    if (write(m_fd, wire.data(), wire.size()) != static_cast<ssize_t>(wire.size()))
        return noAnswer;
    std::size_t wireBytes = wire.size();
    const auto countWire = [&] { m_wireSeconds += static_cast<double>(wireBytes) * 10.0 / m_speed; };

    std::uint8_t chunk[16384];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            countWire();
            return noAnswer;
        }
        pollfd fd{m_fd, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            continue;
        if (!(fd.revents & POLLIN))
            return noAnswer;  // hang-up or error: no answer will come
        const ssize_t n = read(m_fd, chunk, sizeof chunk);
        if (n <= 0)
            return noAnswer;
        wireBytes += static_cast<std::size_t>(n);
        for (ssize_t i = 0; i < n; ++i)
            FifoPush(m_receive->Fifo, chunk[i]);
        // Drain every packet of the chunk, unlike the terminal's two calls.
        while (FifoHasData(m_receive->Fifo)) {
            AssemblePacket(*m_receive);
            if (m_receive->PacketReady && m_receive->IsAnswer) {
                m_receive->PacketReady = false;
                FifoClear(m_receive->Fifo);
                countWire();
                return AnswerText(m_receive->CharText);
            }
        }
    }
}

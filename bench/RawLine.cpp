/*
 * Carries out the device dialogue directly on a serial descriptor and adds up how long its bytes
 * would take on a real wire. Exchange frames a request, writes it, then polls and reads until the
 * receiver has assembled an answer or the deadline passes. The wire time depends on the speed last
 * accepted by SetLineSpeed, so that must be set before the exchanges it applies to.
 */
#include "bench/RawLine.h"

#include "protocol/AnswerText.h"
#include "protocol/CommandLine.h"
#include "protocol/HexText.h"
#include "protocol/LPACKET.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int AnswerTimeoutMs = 2500;

speed_t SpeedConstant(std::uint32_t bitsPerSecond)
{
    switch (bitsPerSecond) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    // B0 marks an unsupported speed; SetLineSpeed then leaves the line as it is.
    default: return B0;
    }
}

}  // namespace

TRawLine::TRawLine(const std::string &path, std::uint16_t address)
    : FAddress(address), FSend(std::make_unique<TLPacket>()), FReceive(std::make_unique<TLPacket>())
{
    ResetPacketRecord(*FSend);
    ResetPacketRecord(*FReceive);
    // A failed open does not throw: the descriptor stays negative and the caller must ask IsOpen.
    FDescriptor = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (FDescriptor < 0)
        return;
    termios settings{};
    tcgetattr(FDescriptor, &settings);
    cfmakeraw(&settings);
    // CLOCAL ignores the modem control lines and CREAD enables the receiver.
    settings.c_cflag |= CLOCAL | CREAD;
    tcsetattr(FDescriptor, TCSANOW, &settings);
    SetLineSpeed(9600);
}

TRawLine::~TRawLine()
{
    if (FDescriptor >= 0)
        close(FDescriptor);
}

void TRawLine::SetLineSpeed(std::uint32_t bitsPerSecond)
{
    termios settings{};
    const speed_t speed = SpeedConstant(bitsPerSecond);
    if (speed == B0 || tcgetattr(FDescriptor, &settings) != 0)
        return;
    cfsetspeed(&settings, speed);
    tcsetattr(FDescriptor, TCSANOW, &settings);
    // Recorded only once the speed is known to be supported, so the division in Exchange never
    // sees zero.
    FSpeed = bitsPerSecond;
}

std::string TRawLine::Exchange(const std::string &command)
{
    // One deadline for the whole exchange: bytes trickling in do not extend it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(AnswerTimeoutMs);
    // The command ends at its first NUL; without one, find gives npos and all of it is sent.
    const std::string line = WordToHex(FAddress) + command.substr(0, command.find('\0'));
    const std::string wire = FramedRequest(*FSend, line, false);
    const std::string noAnswer(NoAnswerText);
    if (write(FDescriptor, wire.data(), wire.size()) != static_cast<ssize_t>(wire.size()))
        return noAnswer;
    std::size_t wireBytes = wire.size();
    const auto countWire = [&] {
        // At 9600 bit/s 24 bytes take 24 * 10 / 9600 = 0.025 s.
        const double seconds = static_cast<double>(wireBytes) * 10.0 / FSpeed;
        FWireSeconds += seconds;
        FExchangeWireSeconds.push_back(seconds);
    };

    std::uint8_t chunk[16384];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The cast drops fractions, so less than 1 ms left counts as expired. The bytes sent and
        // received so far are still counted.
        if (left.count() <= 0) {
            countWire();
            return noAnswer;
        }
        pollfd fd{FDescriptor, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            continue;
        if (!(fd.revents & POLLIN))
            return noAnswer;  // hang-up or error: no answer will come
        const ssize_t n = read(FDescriptor, chunk, sizeof chunk);
        if (n <= 0)
            return noAnswer;
        wireBytes += static_cast<std::size_t>(n);
        for (ssize_t i = 0; i < n; ++i)
            FifoPush(FReceive->Fifo, chunk[i]);
        // Drain every packet of the chunk, unlike the terminal's two calls.
        while (FifoHasData(FReceive->Fifo)) {
            AssemblePacket(*FReceive);
            if (FReceive->PacketReady && FReceive->IsAnswer) {
                FReceive->PacketReady = false;
                // Bytes behind the answer are dropped, so they cannot be taken for the next one.
                FifoClear(FReceive->Fifo);
                countWire();
                return AnswerText(FReceive->CharText);
            }
        }
    }
}

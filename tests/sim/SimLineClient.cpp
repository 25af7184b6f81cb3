/*
 * Talks to a serial line through one non-blocking descriptor: requests are framed and written in
 * one go, and answers are gathered by polling and feeding what was read to the assembler until a
 * packet is whole or the deadline passes. Requests and answers use separate packet records.
 */
#include "SimLineClient.h"

#include "protocol/CommandLine.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// poll takes a negative timeout as "wait without end", so a passed deadline becomes 0, which still
// looks at the line once.
int RemainingMs(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

TSimLineClient::TSimLineClient(const std::string &path) : FRequest(std::make_unique<TLPacket>())
{
    ResetPacketRecord(*FRequest);
    FFd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

TSimLineClient::~TSimLineClient()
{
    if (FFd >= 0)
        close(FFd);
}

std::string TSimLineClient::Send(const std::string &commandLine, bool commutatorPrefix)
{
    const std::string bytes = FramedRequest(*FRequest, commandLine, commutatorPrefix);
    return WriteRaw(bytes) ? bytes : std::string();
}

bool TSimLineClient::WriteRaw(const std::string &bytes)
{
    // A short write counts as failure, although its first bytes have already gone out.
    return write(FFd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

std::optional<TDecodedAnswer> TSimLineClient::ReadAnswer(int timeoutMs)
{
    // One read can bring several packets, so those left queued are returned before any waiting.
    if (auto queued = FAssembler.Push({}))
        return queued;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd fd{FFd, POLLIN, 0};
        if (poll(&fd, 1, RemainingMs(deadline)) <= 0 || (fd.revents & POLLIN) == 0)
            return std::nullopt;
        char chunk[256];
        const ssize_t n = read(FFd, chunk, sizeof chunk);
        if (n <= 0)
            return std::nullopt;
        if (auto answer = FAssembler.Push(std::string(chunk, static_cast<std::size_t>(n))))
            return answer;
    }
}

// Arriving bytes are read and dropped, or poll would keep returning at once. They do not reach the
// assembler, so read any wanted answers first.
bool TSimLineClient::WaitForHangup(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd fd{FFd, POLLIN, 0};
        if (poll(&fd, 1, RemainingMs(deadline)) <= 0)
            return false;
        if (fd.revents & (POLLHUP | POLLERR))
            return true;
        char chunk[256];
        const ssize_t n = read(FFd, chunk, sizeof chunk);
        // A hang-up may also show as end of file or EIO; other read errors just lead to the next
        // poll.
        if (n == 0 || (n < 0 && errno == EIO))
            return true;
    }
}

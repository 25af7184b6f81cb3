#pragma once
// The tool's end of the line in tests: opens the simulator's slave, writes
// requests as the terminal does and reads answers back through the receiver.

#include "AnswerDecoding.h"
#include "tests/support/TestDeadline.h"

#include <memory>
#include <optional>
#include <string>

class TSimLineClient {
public:
    explicit TSimLineClient(const std::string &path);
    ~TSimLineClient();
    TSimLineClient(const TSimLineClient &) = delete;
    TSimLineClient &operator=(const TSimLineClient &) = delete;

    bool IsOpen() const { return FFd >= 0; }
    int Fd() const { return FFd; }

    // A command line such as "9049H05", behind the 0x00 prefix (or 00 FF FF 00
    // with `commutatorPrefix`). Returns the bytes written.
    std::string Send(const std::string &commandLine, bool commutatorPrefix = false);
    bool WriteRaw(const std::string &bytes);

    // The next complete packet, waiting at most `timeoutMs` for it.
    std::optional<TDecodedAnswer> ReadAnswer(int timeoutMs = MustHappenWithinMs);
    // Waits until the line reports a hang-up; false when none comes in time.
    bool WaitForHangup(int timeoutMs = MustHappenWithinMs);

private:
    int FFd = -1;
    std::unique_ptr<TLPacket> FRequest;
    TAnswerAssembler FAssembler;
};

#pragma once
// Reads answers back the way the tool does: through the protocol's receiver,
// then the answer text of the character rendering.

#include "protocol/LPACKET.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct TDecodedAnswer {
    std::uint16_t Address = 0;
    std::uint8_t Command = 0;  // as decoded (bit 7 cleared)
    bool IsAnswer = false;
    bool ChecksumOk = false;
    std::string Text;  // the answer text
};

// Holds a receiver record and assembles pushed bytes into answers.
class TAnswerAssembler {
public:
    TAnswerAssembler();
    // Pushes bytes and returns the first packet they complete, if any; bytes
    // behind it stay queued for the next call.
    std::optional<TDecodedAnswer> Push(const std::string &bytes);

private:
    std::unique_ptr<TLPacket> FPacket;
};

// Decodes one complete answer (frame-start byte included).
std::optional<TDecodedAnswer> DecodeAnswer(const std::string &wire);

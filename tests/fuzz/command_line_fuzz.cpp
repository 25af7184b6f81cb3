// Command lines through the terminal's parser and the encoder: whatever is
// typed, the packet never holds a zero byte where the encoder computes one and
// its length matches its kind.
#include "protocol/CommandLine.h"
#include "protocol/LPACKET.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static auto packet = std::make_unique<TLPacket>();
    // The record is not reset between inputs, as in the program: a long
    // command without data resends what the record held before.
    const std::string_view line(reinterpret_cast<const char *>(data), size);
    const TCommandLine parsed = ParseCommandLine(line);
    Check(parsed.Data.size() <= 127);

    BuildPacket(*packet, parsed.Address, parsed.Command, parsed.Data);
    const std::int32_t length = GetWireLength(*packet);
    Check(GetWireText(*packet).size() == static_cast<std::size_t>(length));
    if (parsed.Command & 0x20) {
        Check(length == 4);
    } else {
        const int n = (packet->Bytes[5] & 0x0F) + 1;
        Check(length == n + 5 + (n <= 8 ? 1 : 2));
        if (!parsed.Data.empty() && parsed.Data.size() <= 16)
            Check(n == static_cast<int>(parsed.Data.size()));
        // Checksum, length, data and mask bytes are never a frame start.
        Check(packet->Bytes[1] != 0);
        for (int k = 5; k <= length; ++k)
            Check(packet->Bytes[k] != 0);
    }
    return 0;
}

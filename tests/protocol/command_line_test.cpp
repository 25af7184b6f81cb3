/*
 * Checks how a command line is cut up: four hex digits of address, one command character, then
 * data as pairs of hex digits.
 */
#include "protocol/CommandLine.h"

#include <gtest/gtest.h>

TEST(CommandLine, ParsesAddressCommandAndDataPairs)
{
    struct TCase {
        std::string Line;
        std::uint16_t Address;
        std::uint8_t Command;
        std::string Data;
    };
    // Characters that are no hex digits count as 0, so "zz10" gives the bytes 00 10.
    const TCase cases[] = {
        {"9049H05", 0x9049, 'H', "\x05"},
        {"9049j", 0x9049, 'j', ""},
        {"9049H0", 0x9049, 'H', ""},  // a last unpaired digit is ignored
        {"9049", 0x9049, 0, ""},
        {"90", 0x9000, 0, ""},
        {"", 0, 0, ""},
        {"9049Nzz10", 0x9049, 'N', std::string("\x00\x10", 2)},
        {"9049L0A1B2", 0x9049, 'L', "\x0A\x1B"},
    };
    for (const auto &c : cases) {
        const auto parsed = ParseCommandLine(c.Line);
        EXPECT_EQ(parsed.Address, c.Address) << c.Line;
        EXPECT_EQ(parsed.Command, c.Command) << c.Line;
        EXPECT_EQ(parsed.Data, c.Data) << c.Line;
    }
}

TEST(CommandLine, ReadsAtMost255DataCharacters)
{
    const auto parsed = ParseCommandLine("9049N" + std::string(400, 'F'));
    // 255 digits make 127 pairs; the one left over is ignored.
    EXPECT_EQ(parsed.Data.size(), 127u);
}

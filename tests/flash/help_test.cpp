// The --help and --version texts.

#include "dialogue/UpdateSteps.h"
#include "serial/Ucomm.h"
#include "tools/flash/FlashHelp.h"

#include <korvana/Version.h>

#include <gtest/gtest.h>

namespace {

TEST(FlashHelp, DocumentsTheExitStatusesAndPermissions)
{
    const std::string help = FlashHelpText();
    // The leading newline ties each status to the start of a line, so a number inside other text
    // does not count. Statuses 1 to 5 are matched by number and padding alone, which leaves their
    // wording free. The signal statuses are 128 plus the signal number: SIGHUP is 1 and gives 129,
    // SIGTERM is 15 and gives 143.
    for (const char *status :
         {"\n  0    every device updated", "\n  1    ", "\n  2    ", "\n  3    ", "\n  4    ", "\n  5    ",
          "\n  6    --watch: the device manager (udev) does not run", "\n  129  stopped by SIGHUP",
          "\n  130  stopped by SIGINT", "\n  131  stopped by SIGQUIT", "\n  143  stopped by SIGTERM"})
        EXPECT_NE(help.find(status), std::string::npos) << status;
    EXPECT_NE(help.find("highest of any device"), std::string::npos);
    // The error codes from the update's own table, each with its step and what to check.
    for (const TUpdateErrorRow &row : UpdateErrors) {
        // The closing comma and space belong to the match, so an entry that stops after its letter
        // fails.
        const std::string entry = "  " + std::string(row.Code) + "  " + std::string(UpdateStepName(row.Step))
                                  + ": \"" + std::string(row.Letter) + "\", ";
        EXPECT_NE(help.find(entry), std::string::npos) << entry;
    }
    EXPECT_NE(help.find("check: power, cable and port"), std::string::npos);
    EXPECT_NE(help.find("dialout"), std::string::npos);
    EXPECT_NE(help.find("udev"), std::string::npos);
    for (const char *option : {"--port", "--baud", "--address", "--list-ports", "--verify-only", "--json",
                               "--log", "--quiet", "--help", "--version"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    // Searching backwards from position 0 can match only at the very start, so the usage line has
    // to open the help.
    EXPECT_EQ(help.rfind(FlashUsageLine(), 0), 0u);
}

TEST(FlashHelp, ListsEverySpeedOfTheSpeedBox)
{
    const std::string help = FlashHelpText();
    // The speeds are looked for from this phrase on, so a number earlier in the help cannot stand
    // in for a missing one.
    const std::size_t from = help.find("one of");
    ASSERT_NE(from, std::string::npos);
    for (const std::uint32_t speed : BaudRateTable)
        EXPECT_NE(help.find(std::to_string(speed), from), std::string::npos) << speed;
}

TEST(FlashHelp, LinesFitAnEightyColumnTerminal)
{
    const std::string help = FlashHelpText();
    std::size_t start = 0;
    while (start < help.size()) {
        // On a last line without a newline the end is npos; the length then runs past the text and
        // substr cuts it at the end.
        const std::size_t end = help.find('\n', start);
        const std::string line = help.substr(start, end - start);
        // This counts bytes, which equal columns only while the help is plain ASCII.
        EXPECT_LE(line.size(), 80u) << line;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

TEST(FlashHelp, VersionFromTheProject)
{
    EXPECT_EQ(FlashVersionText(), std::string("korvana-flash ") + KorvanaVersion + "\n");
}

}  // namespace

// --log DIR: file names per device and run, and files that are always new.

#include "TempTree.h"

#include "tools/flash/DeviceLogFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace std::chrono_literals;

// 2026-12-21 01:17:44.123 UTC
const std::chrono::system_clock::time_point Start =
    std::chrono::system_clock::time_point{} + 1'797'815'864s + 123ms;

// Opens the file afresh, so it sees only what has reached the file and nothing still held in a
// writer's buffer. Binary mode keeps line ends as written. A file that cannot be opened reads as
// empty.
std::string Contents(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DeviceLogFile, SafeNamesFromAnyPort)
{
    struct TNameCase {
        std::string Port;
        std::string Part;
    };
    // A leading /dev/ is dropped, and slashes, colons, control characters and non-ASCII bytes each
    // become an underscore. A leading dot is replaced too, so ".." gives "_." and cannot name the
    // parent directory. Replacement goes by byte: the four Cyrillic letters take two bytes each in
    // UTF-8 and give eight underscores. A name with nothing left becomes "port", and 300
    // characters are cut to 100.
    const TNameCase cases[] = {
        {"/dev/ttyUSB0", "ttyUSB0"},
        {"COM1", "COM1"},
        {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
         "serial_by-id_usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"},
        {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0",
         "serial_by-path_pci-0000_00_14.0-usb-0_1_1.0-port0"},
        {"/dev/pts/3", "pts_3"},
        {"../../etc/passwd", "_._.._etc_passwd"},
        {"..", "_."},
        {"/dev/", "port"},
        {"", "port"},
        {"tty\nUSB\x1B", "tty_USB_"},
        {"Порт", "________"},
        {std::string(300, 'a'), std::string(100, 'a')},
    };
    for (const TNameCase &c : cases) {
        // PrintToString escapes the control characters of a failing case, so they do not reach the
        // terminal raw.
        EXPECT_EQ(SafeFileNamePart(c.Port), c.Part) << testing::PrintToString(c.Port);
        EXPECT_EQ(SafeFileNamePart(c.Port).find('/'), std::string::npos);
    }
}

TEST(DeviceLogFile, NamedByPortAndUtcTime)
{
    // File names carry whole seconds, so the 123 ms of Start are dropped here, while the line
    // stamp below keeps them as .123.
    EXPECT_EQ(DeviceLogFileName("/dev/ttyUSB0", Start), "ttyUSB0_20261221T011744Z.log");
    // A COM name or a link with the device it opened; a node alone once.
    EXPECT_EQ(DeviceLogFileName("COM3", "/dev/ttyUSB0", Start), "COM3-ttyUSB0_20261221T011744Z.log");
    EXPECT_EQ(DeviceLogFileName("/dev/serial/by-id/usb-FTDI_A1-if00-port0", "/dev/ttyUSB1", Start),
              "serial_by-id_usb-FTDI_A1-if00-port0-ttyUSB1_20261221T011744Z.log");
    EXPECT_EQ(DeviceLogFileName("/dev/ttyUSB0", "/dev/ttyUSB0", Start), "ttyUSB0_20261221T011744Z.log");
    // An empty device adds nothing, not even the hyphen.
    EXPECT_EQ(DeviceLogFileName("COM1", "", Start), "COM1_20261221T011744Z.log");
    EXPECT_EQ(TimedLogLine(Start, "COM1: Старт ..."), "2026-12-21T01:17:44.123Z COM1: Старт ...");
}

TEST(DeviceLogFile, WritesLinesStraightToANewFile)
{
    TTempTree tree;
    std::string error;
    auto file = TDeviceLogFile::Create(tree.Root(), "/dev/ttyUSB0", Start, error);
    // A failed Create gives an empty result and puts the reason in error, so this must stop the
    // test before file is dereferenced.
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->Path(), tree / "ttyUSB0_20261221T011744Z.log");
    EXPECT_TRUE(file->WriteLine("/dev/ttyUSB0: Старт ..."));
    EXPECT_TRUE(file->WriteLine("/dev/ttyUSB0: Обновление ..."));
    // Nothing waits in a buffer: the lines are in the file before it closes.
    EXPECT_EQ(Contents(file->Path()), "/dev/ttyUSB0: Старт ...\n/dev/ttyUSB0: Обновление ...\n");
}

// The port and the second are the same for all three, so the plain name is free only for the
// first. Later ones take a counter before the extension, starting at 2.
TEST(DeviceLogFile, ASecondRunInTheSameSecondGetsItsOwnFile)
{
    TTempTree tree;
    std::string error;
    auto first = TDeviceLogFile::Create(tree.Root(), "COM1", Start, error);
    auto second = TDeviceLogFile::Create(tree.Root(), "COM1", Start, error);
    auto third = TDeviceLogFile::Create(tree.Root(), "COM1", Start, error);
    ASSERT_TRUE(first && second && third) << error;
    EXPECT_EQ(first->Path().filename(), "COM1_20261221T011744Z.log");
    EXPECT_EQ(second->Path().filename(), "COM1_20261221T011744Z-2.log");
    EXPECT_EQ(third->Path().filename(), "COM1_20261221T011744Z-3.log");
}

// Both the plain name and the -2 name are taken, the first by a link to a file outside the log
// directory. A link counts as a taken name and is not followed, so the new log has to land on -3.
TEST(DeviceLogFile, NeverWritesThroughALinkOrOverAFile)
{
    TTempTree tree;
    const auto victim = tree.File("victim.txt", "keep me");
    tree.Dir("logs");
    tree.Link("logs/ttyUSB0_20261221T011744Z.log", victim);         // planted link
    tree.File("logs/ttyUSB0_20261221T011744Z-2.log", "older run");  // an existing record
    std::string error;
    auto file = TDeviceLogFile::Create(tree / "logs", "/dev/ttyUSB0", Start, error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->Path().filename(), "ttyUSB0_20261221T011744Z-3.log");
    // Without a write, the checks below could not show whether text went through the link or into
    // the older record.
    file->WriteLine("new");
    EXPECT_EQ(Contents(victim), "keep me");
    EXPECT_EQ(Contents(tree / "logs/ttyUSB0_20261221T011744Z-2.log"), "older run");
}

TEST(DeviceLogFile, ADirectoryThatIsNotThereIsAnError)
{
    TTempTree tree;
    std::string error;
    // The directory is not made on demand: Create fails, and its error text has to contain the
    // last part of the path.
    EXPECT_FALSE(TDeviceLogFile::Create(tree / "missing", "COM1", Start, error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

}  // namespace

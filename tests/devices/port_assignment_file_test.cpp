// The file of port assignments: what a line may look like, what happens to
// the COM names when a line or the file cannot be read (they open nothing,
// never /dev/ttyS(n-1)), and how it is written: under a lock, through a
// temporary file of its own, never through a link.

#include "tests/support/PrivateConfig.h"

#include "protocol/Cp1251.h"
#include "serial/LineOpen.h"
#include "serial/PortAssignment.h"
#include "serial/PortFailureText.h"
#include "tests/support/FakeDeviceTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <latch>
#include <ostream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path &file, const std::string &text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

std::string ReadFile(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct TLineCase {
    const char *What;
    std::string Text;    // the whole file
    const char *Name;    // the COM name asked for
    const char *Path;    // what it opens; empty: nothing
    unsigned ErrorLine;  // the line named as unreadable; 0: none
};

void PrintTo(const TLineCase &c, std::ostream *os)
{
    *os << c.What;
}

class AssignmentLines : public ::testing::TestWithParam<TLineCase> {
protected:
    TPrivateConfig Config;
};

TEST_P(AssignmentLines, AreReadOrNameTheFileAndLine)
{
    const TLineCase &c = GetParam();
    const fs::path file = PortAssignmentFile();
    WriteFile(file, c.Text);
    const auto device = ResolveComName(c.Name);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->Path, c.Path);
    EXPECT_EQ(PortDevicePath(c.Name), c.Path);
    const TPortAssignments kept = LoadPortAssignments();
    EXPECT_EQ(kept.Error.Line, c.ErrorLine) << AssignmentErrorText(kept.Error);
    if (*c.Path != '\0') {
        EXPECT_EQ(device->Source, TComSource::Assignment);
        return;
    }
    EXPECT_EQ(device->Source, TComSource::Unreadable);
    EXPECT_EQ(kept.Error.Fault, TAssignmentFault::BadLine);
    const std::string where = file.string() + ":" + std::to_string(c.ErrorLine) + ": ";
    EXPECT_EQ(AssignmentErrorText(device->Error), where + "cannot read this line (expected COMn=device)");
    EXPECT_EQ(PortFailureReason({TPortError::Unassigned, 0}, PortDevicePath(c.Name)),
              "no device: " + where + "cannot read this line (expected COMn=device)");
}

const std::string Usb7 = "COM200=/dev/ttyUSB7\n";

INSTANTIATE_TEST_SUITE_P(
    Files, AssignmentLines,
    ::testing::Values(
        TLineCase{"byteOrderMark", "\xEF\xBB\xBF" + Usb7, "COM200", "/dev/ttyUSB7", 0},
        TLineCase{"blanksAround", " \tCOM200 = /dev/ttyUSB7 \t\r\n", "COM200", "/dev/ttyUSB7", 0},
        TLineCase{"blankBeforeEquals", "COM200 =/dev/ttyUSB7", "COM200", "/dev/ttyUSB7", 0},
        TLineCase{"commentsAndBlankLines", "# mine\n\n \t\n  # indented\r\n" + Usb7, "COM200", "/dev/ttyUSB7",
                  0},
        TLineCase{"markAndBlanks", "\xEF\xBB\xBF  COM200\t=\t/dev/ttyUSB7\r\n", "COM200", "/dev/ttyUSB7", 0},
        TLineCase{"lowerCaseName", "com200=/dev/ttyUSB7\n", "COM200", "", 1},
        TLineCase{"noEquals", "COM1=/dev/ttyUSB1\nCOM200 /dev/ttyUSB7\n", "COM200", "", 2},
        TLineCase{"noDevice", "COM3=\n", "COM3", "", 1},
        TLineCase{"notAComName", "# mine\nLPT1=/dev/lp0\n", "COM1", "", 2},
        TLineCase{"comZero", "COM0=/dev/ttyUSB0\n", "COM1", "", 1},
        TLineCase{"markInsideTheFile",
                  "COM1=/dev/ttyUSB1\n\xEF\xBB\xBF"
                  "COM2=/dev/ttyUSB2\n",
                  "COM2", "", 2},
        TLineCase{"unassignedNameOpensNothing", "COM1=/dev/ttyUSB1\nnonsense\n", "COM4", "", 2},
        TLineCase{"assignedNameStillOpens", "COM1=/dev/ttyUSB1\nnonsense\n", "COM1", "/dev/ttyUSB1", 2}),
    [](const ::testing::TestParamInfo<TLineCase> &row) { return std::string(row.param.What); });

// The file is read up to 64 KiB; beyond that nothing of it counts, every
// COM name not in the environment opens nothing, and it is not rewritten.
TEST(AssignmentFile, IsReadUpTo64KiB)
{
    TPrivateConfig config;
    const fs::path file = PortAssignmentFile();
    std::string text = Usb7;
    text += std::string(PortAssignmentFileLimit - text.size() - 1, '#') + "\n";
    ASSERT_EQ(text.size(), PortAssignmentFileLimit);
    WriteFile(file, text);
    EXPECT_EQ(PortDevicePath("COM200"), "/dev/ttyUSB7");

    WriteFile(file, text + "\n");
    const TPortAssignments kept = LoadPortAssignments();
    EXPECT_EQ(kept.Error.Fault, TAssignmentFault::TooLarge);
    EXPECT_TRUE(kept.Devices.empty());
    EXPECT_EQ(AssignmentErrorText(kept.Error), file.string() + ": larger than 64 KiB, not read");
    EXPECT_EQ(ResolveComName("COM200")->Source, TComSource::Unreadable);
    EXPECT_EQ(PortDevicePath("COM1"), "");

    std::string error;
    EXPECT_FALSE(WritePortAssignment("COM2", "/dev/ttyUSB2", error));
    EXPECT_EQ(error, file.string() + ": larger than 64 KiB, not read; nothing was changed");
    EXPECT_EQ(fs::file_size(file), PortAssignmentFileLimit + 1);
}

// A FIFO in the file's place is no file: the read neither blocks nor counts.
TEST(AssignmentFile, AFifoIsNotReadAndDoesNotBlock)
{
    TPrivateConfig config;
    const fs::path file = PortAssignmentFile();
    fs::create_directories(file.parent_path());
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(LoadPortAssignments().Error.Fault, TAssignmentFault::NotAFile);
    EXPECT_EQ(PortFailureReason({TPortError::Unassigned, 0}, PortDevicePath("COM1")),
              "no device: " + file.string() + ": not a regular file");
}

// The open of such a name fails with the file's error, in English for the
// flasher and stderr and in Russian for the window, and nothing is opened.
TEST(AssignmentFile, AnUnreadableLineFailsTheOpenWithItsPlace)
{
    TPrivateConfig config;
    TTempTree tree;
    TFakeDeviceTree devices(tree.Root());
    tree.File("dev/ttyS0");  // COM1's old default: must not be opened
    const fs::path file = PortAssignmentFile();
    WriteFile(file, "COM2=/dev/ttyUSB2\nCOM1 : /dev/ttyUSB1\n");

    TOpenedLine line;
    EXPECT_EQ(OpenDeviceLine("COM1", 9600, line, devices), TPortError::Unassigned);
    EXPECT_EQ(line.Handle, -1);
    EXPECT_EQ(line.Device, "");
    EXPECT_EQ(line.Failure.Error, TPortError::Unassigned);
    int handle = 0;
    EXPECT_EQ(PortOpen("COM1", handle), TPortError::Unassigned);
    EXPECT_EQ(handle, -1);

    EXPECT_EQ(PortFailureReason(line.Failure, line.Device, devices),
              "no device: " + file.string() + ":2: cannot read this line (expected COMn=device)");
    // нет устройства: файл назначений портов …, строка 2: строка не читается (нужно COMn=устройство)
    EXPECT_EQ(PortFailureReasonCp1251(line.Failure, line.Device, devices),
              "\xED\xE5\xF2 \xF3\xF1\xF2\xF0\xEE\xE9\xF1\xF2\xE2\xE0: \xF4\xE0\xE9\xEB "
              "\xED\xE0\xE7\xED\xE0\xF7\xE5\xED\xE8\xE9 \xEF\xEE\xF0\xF2\xEE\xE2 "
                  + Utf8ToCp1251(file.string())
                  + ", \xF1\xF2\xF0\xEE\xEA\xE0 2: \xF1\xF2\xF0\xEE\xEA\xE0 \xED\xE5 "
                    "\xF7\xE8\xF2\xE0\xE5\xF2\xF1\xFF (\xED\xF3\xE6\xED\xEE COMn=\xF3\xF1\xF2\xF0\xEE\xE9\xF1\xF2\xE2\xEE)");
}

// Two writers at once, as two windows assigning different names: each
// keeps the other's assignment, no write fails, and a reader beside them
// never sees half a file.
TEST(AssignmentFile, TwoWritersAtOnceKeepBoth)
{
    TPrivateConfig config;
    const fs::path file = PortAssignmentFile();
    constexpr int Rounds = 100;
    constexpr int ReadsPerRound = 20;
    int lost = 0;
    int badReads = 0;
    for (int round = 0; round < Rounds; ++round) {
        std::error_code error;
        fs::remove(file, error);
        std::latch start(3);  // the two writers and the reader begin together
        std::string errors[2];
        bool written[2] = {false, false};
        auto writer = [&](int which) {
            start.arrive_and_wait();
            const std::string name = which == 0 ? "COM1" : "COM2";
            written[which] = WritePortAssignment(name, "/dev/ttyUSB" + std::to_string(round), errors[which]);
        };
        std::thread first(writer, 0);
        std::thread second(writer, 1);
        std::thread reader([&] {
            start.arrive_and_wait();
            for (int read = 0; read < ReadsPerRound; ++read)
                if (LoadPortAssignments().Error)
                    ++badReads;
        });
        first.join();
        second.join();
        reader.join();
        EXPECT_TRUE(written[0]) << errors[0];
        EXPECT_TRUE(written[1]) << errors[1];
        if (ReadPortAssignments().size() != 2)
            ++lost;
    }
    EXPECT_EQ(lost, 0) << "of " << Rounds << " rounds";
    EXPECT_EQ(badReads, 0);
    // Nothing but the file and the lock stays behind.
    for (const fs::directory_entry &entry : fs::directory_iterator(file.parent_path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "ports.conf" || name == "ports.conf.lock") << name;
    }
}

// A link planted where a temporary file could be, and ports.conf itself a
// link: the write goes through neither; ports.conf becomes a file of its own.
TEST(AssignmentFile, IsNeverWrittenThroughALink)
{
    TPrivateConfig config;
    TTempTree elsewhere;
    const fs::path file = PortAssignmentFile();
    fs::create_directories(file.parent_path());
    const fs::path victim = elsewhere.File("victim", "precious\n");
    const fs::path linked = elsewhere.File("linked.conf", "COM3=/dev/ttyACM0\n");
    fs::create_symlink(victim, file.string() + ".new");
    fs::create_symlink(linked, file);

    std::string error;
    ASSERT_TRUE(WritePortAssignment("COM1", "/dev/ttyUSB1", error)) << error;
    EXPECT_EQ(ReadFile(victim), "precious\n");
    EXPECT_EQ(ReadFile(linked), "COM3=/dev/ttyACM0\n");
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(ReadPortAssignments(),
              (std::map<std::string, std::string>{{"COM1", "/dev/ttyUSB1"}, {"COM3", "/dev/ttyACM0"}}));
    EXPECT_TRUE(fs::is_symlink(file.string() + ".new"));

    // A lock file planted as a link is not followed either: the write fails.
    fs::remove(file.string() + ".lock");
    fs::create_symlink(victim, file.string() + ".lock");
    EXPECT_FALSE(WritePortAssignment("COM2", "/dev/ttyUSB2", error));
    EXPECT_NE(error.find("cannot lock"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(victim), "precious\n");
}

// A path kept must read back as it was written.
TEST(AssignmentFile, APathWithABlankAtAnEndIsNotKept)
{
    TPrivateConfig config;
    std::string error;
    EXPECT_FALSE(WritePortAssignment("COM1", " /dev/ttyUSB1", error));
    EXPECT_FALSE(WritePortAssignment("COM1", "/dev/ttyUSB1 ", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(PortAssignmentFile()));
}

}  // namespace

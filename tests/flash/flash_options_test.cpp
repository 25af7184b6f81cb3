/*
 * Checks how command-line arguments become either a set of options or a usage error. Most tests go
 * through ParseFlashCommandLine by way of Parse and then look at the option fields of an accepted
 * line or at the error text of a refused one; FlashPortDevice and SameDevice are also called
 * directly. The device behind a COM name depends on the environment and on an assignment file, so
 * the tests that rely on these set them up before parsing and keep them in place until the end.
 * The tests for repeated ports build real files, links and pseudo-terminals, because the answer
 * depends on what a path leads to and not only on its spelling.
 */
#include "TempTree.h"

#include "serial/PortAssignment.h"
#include "serial/Ucomm.h"
#include "tests/support/PrivateConfig.h"
#include "tools/flash/FlashOptions.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// The program name is not part of the list: the first element is already an argument.
TFlashCommandLine Parse(const std::vector<std::string> &args)
{
    return ParseFlashCommandLine(args);
}

// Sets an environment variable for one test and puts the old value back.
class TScopedEnv {
public:
    // The old value is copied into a string before the change, because the pointer from getenv may
    // not survive setenv. Passing nullopt removes the variable for the test. The name is kept as a
    // bare pointer, so it must outlive the object, as a string literal does.
    TScopedEnv(const char *name, const std::optional<std::string> &value) : FName(name)
    {
        if (const char *old = std::getenv(name))
            FOld = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    // A variable that was not set before is removed again and not left behind as an empty string.
    // Objects in one scope are destroyed in reverse order, so nested changes to one name unwind
    // correctly.
    ~TScopedEnv()
    {
        if (FOld)
            ::setenv(FName, FOld->c_str(), 1);
        else
            ::unsetenv(FName);
    }

private:
    const char *FName;
    // Empty when the variable was not set, which is different from set to an empty string.
    std::optional<std::string> FOld;
};

// Only the package and one port are given, so every other value checked here is a default.
TEST(FlashOptions, DefaultsAreTheWindowsDefaults)
{
    const auto line = Parse({"fw.kvn", "--port", "/dev/ttyUSB0"});
    ASSERT_TRUE(line.Ok()) << line.UsageError;
    const TFlashOptions &o = line.Options;
    EXPECT_EQ(o.PackagePath, "fw.kvn");
    ASSERT_EQ(o.Ports.size(), 1u);
    EXPECT_EQ(o.Ports[0].Given, "/dev/ttyUSB0");
    EXPECT_EQ(o.Ports[0].Device, "/dev/ttyUSB0");
    EXPECT_EQ(o.BaudRate, 9600u);
    EXPECT_EQ(o.Address, "9049");
    EXPECT_TRUE(o.LogDirectory.empty());
    // One expectation for all the switches: it fails if a single one is on by default.
    EXPECT_FALSE(o.ListPorts || o.VerifyOnly || o.Json || o.Quiet || o.Help || o.Version);
}

TEST(FlashOptions, EverySpeedOfTheSpeedBoxIsAccepted)
{
    // Takes the speeds from the table itself, so a speed added there is tested without a change
    // here.
    for (const std::uint32_t speed : BaudRateTable) {
        const auto line = Parse({"fw.kvn", "--port", "/dev/null", "--baud", std::to_string(speed)});
        ASSERT_TRUE(line.Ok()) << speed << ": " << line.UsageError;
        EXPECT_EQ(line.Options.BaudRate, speed);
    }
    // The 18th speed is 11520; 115200 is there too, as the 13th.
    EXPECT_TRUE(Parse({"fw.kvn", "--port", "/dev/null", "--baud=11520"}).Ok());
    // Here the value is attached with "=", while the loop passes it as a separate argument.
    EXPECT_TRUE(Parse({"fw.kvn", "--port", "/dev/null", "--baud=115200"}).Ok());
}

// The error lists the speeds in numeric order, whatever the window's list order.
TEST(FlashOptions, TheSpeedErrorListsTheSpeedsInOrder)
{
    // 9601 is one off a valid speed: it must be refused and not rounded to 9600.
    const auto line = Parse({"fw.kvn", "--port", "/dev/null", "--baud", "9601"});
    // The order is by value and not by text, which would put 10400 before 110.
    EXPECT_NE(
        line.UsageError.find("one of 110, 300, 600, 1200, 2400, 4800, 9600, 10400, 11520, 14400, 19200, "
                             "28800, 38400, 56000, 57600, 115200, 128000, 256000"),
        std::string::npos)
        << line.UsageError;
}

// Accepted forms, each with the package, the number of ports and the address it must produce. An
// address comes out in capitals, so 1a2b is expected as 1A2B; where none is given, the default
// 9049 stands.
TEST(FlashOptions, GoodCommandLines)
{
    TTempTree tree;
    const std::string logs = tree.Dir("logs").string();
    struct TGoodCase {
        std::vector<std::string> Args;
        std::string Package;
        std::size_t Ports;
        std::string Address;
    };
    // After "--" a name may begin with a dash and still be the package. Short options can be
    // joined, so "-jq" is two switches, and a value may follow its letter directly, as in
    // "-p/dev/a". The lines with --verify-only, --list-ports and --help show that these need no
    // port, and the last two of them no package either.
    const TGoodCase cases[] = {
        {{"--port", "/dev/a", "fw.kvn"}, "fw.kvn", 1, "9049"},
        {{"--port=/dev/a", "--port", "/dev/b", "fw.kvn", "--address", "1a2b"}, "fw.kvn", 2, "1A2B"},
        {{"--json", "--quiet", "--log", logs, "--port", "/dev/a", "fw.kvn"}, "fw.kvn", 1, "9049"},
        {{"--port", "/dev/a", "--", "-odd name.kvn"}, "-odd name.kvn", 1, "9049"},
        {{"--verify-only", "fw.kvn"}, "fw.kvn", 0, "9049"},
        {{"--list-ports"}, "", 0, "9049"},
        {{"--help"}, "", 0, "9049"},
        {{"--version", "--port", "/dev/a"}, "", 0, "9049"},  // answered before anything is read
        {{"-jq", "-p/dev/a", "-p", "/dev/b", "-b", "19200", "-a", "1a2b", "fw.kvn"}, "fw.kvn", 2, "1A2B"},
    };
    for (const TGoodCase &c : cases) {
        const auto line = Parse(c.Args);
        ASSERT_TRUE(line.Ok()) << testing::PrintToString(c.Args) << ": " << line.UsageError;
        EXPECT_EQ(line.Options.PackagePath, c.Package) << testing::PrintToString(c.Args);
        EXPECT_EQ(line.Options.Ports.size(), c.Ports) << testing::PrintToString(c.Args);
        EXPECT_EQ(line.Options.Address, c.Address) << testing::PrintToString(c.Args);
    }
    // The log folder and the switches have no field in the table, so they are checked here.
    const auto logged = Parse({"--log", logs, "--json", "--quiet", "fw.kvn", "--port", "/dev/a"});
    EXPECT_EQ(logged.Options.LogDirectory, logs);
    EXPECT_TRUE(logged.Options.Json && logged.Options.Quiet);
}

// Every usage error names the argument that caused it.
TEST(FlashOptions, UsageErrorsNameTheArgument)
{
    struct TBadCase {
        std::vector<std::string> Args;
        std::string Named;
    };
    // Several cases sit just outside a limit: COM0 and COM257 lie on either side of 1 to 256, and
    // 904 and 90490 are one digit short and one too long. 9000 and 0049 are four hex digits and
    // are still refused; each has a half that is zero. In "9600x" and "2x" the number is followed
    // by a stray letter, so reading only the leading digits would wrongly accept them.
    const TBadCase cases[] = {
        {{"fw.kvn", "--port", "/dev/a", "--baud", "115201"}, "--baud 115201"},
        {{"fw.kvn", "--port", "/dev/a", "--baud", "9600x"}, "--baud 9600x"},
        {{"fw.kvn", "--port", "/dev/a", "--baud=-9600"}, "--baud -9600"},
        {{"fw.kvn", "--port", "/dev/a", "--baud"}, "option '--baud' needs a value"},
        {{"fw.kvn", "--port", "/dev/a", "--address", "904"}, "--address 904"},
        {{"fw.kvn", "--port", "/dev/a", "--address", "90G9"}, "--address 90G9"},
        {{"fw.kvn", "--port", "/dev/a", "--address", "90490"}, "--address 90490"},
        {{"fw.kvn", "--port", "/dev/a", "--address", "9000"}, "--address 9000"},
        {{"fw.kvn", "--port", "/dev/a", "--address", "0049"}, "--address 0049"},
        {{"fw.kvn", "--port", "/dev/a", "--bogus"}, "--bogus"},
        {{"fw.kvn", "--port", "/dev/a", "--ver"}, "--ver"},  // no abbreviations
        {{"fw.kvn", "--port", "/dev/a", "--json=yes"}, "option '--json' takes no value"},
        {{"--port", "/dev/a"}, "no package"},
        {{"a.kvn", "b.kvn", "--port", "/dev/a"}, "b.kvn"},
        {{"fw.kvn"}, "no --port"},
        {{"fw.kvn", "--port", ""}, "--port needs a device"},
        {{"fw.kvn", "--port", "COM0"}, "--port COM0"},
        {{"fw.kvn", "--port", "COM257"}, "--port COM257"},
        {{"fw.kvn", "--port", "/dev/a", "--log", ""}, "--log needs a directory"},
        {{"--list-ports", "fw.kvn"}, "fw.kvn"},
        {{"--list-ports", "--port", "/dev/a"}, "/dev/a"},
        {{"fw.kvn", "--port", "/dev/nonexistent-a", "--port", "/dev/nonexistent-a"}, "/dev/nonexistent-a"},
        // The station takes what matches, and nothing else.
        {{"fw.kvn", "--watch"}, "--watch needs --match"},
        {{"fw.kvn", "--watch", "--match", "usb-*", "--port", "/dev/a"}, "/dev/a"},
        {{"fw.kvn", "--watch", "--match", ""}, "--match "},
        {{"fw.kvn", "--watch", "--match", "/dev/ttyUSB*"}, "--match /dev/ttyUSB*"},
        {{"fw.kvn", "--watch", "--match", "usb-*", "--max", "0"}, "--max 0"},
        {{"fw.kvn", "--watch", "--match", "usb-*", "--max", "2x"}, "--max 2x"},
        {{"fw.kvn", "--watch", "--match", "usb-*", "--verify-only"}, "--verify-only"},
        {{"fw.kvn", "--port", "/dev/a", "--match", "usb-*"}, "--match goes with --watch"},
        {{"fw.kvn", "--port", "/dev/a", "--max", "3"}, "--max goes with --watch"},
        {{"--list-ports", "--watch"}, "--list-ports stands alone"},
    };
    for (const TBadCase &c : cases) {
        const auto line = Parse(c.Args);
        EXPECT_FALSE(line.Ok()) << testing::PrintToString(c.Args);
        // Looks for the named text anywhere in the message, so the wording around it may change
        // freely.
        EXPECT_NE(line.UsageError.find(c.Named), std::string::npos)
            << testing::PrintToString(c.Args) << " gave \"" << line.UsageError << "\"";
    }
}

// With --watch and --match a line is complete without any --port, and the list of ports stays
// empty. The pattern is handed back as it was typed.
TEST(FlashOptions, AStationNeedsAMatchAndTakesAMaximum)
{
    const auto line = Parse({"--watch", "--match", "0403:6001", "--max", "12", "fw.kvn"});
    ASSERT_TRUE(line.Ok()) << line.UsageError;
    EXPECT_TRUE(line.Options.Watch);
    // Match is dereferenced on the next line, so the test stops here if it is not set.
    ASSERT_TRUE(line.Options.Match);
    EXPECT_EQ(line.Options.Match->Pattern(), "0403:6001");
    EXPECT_EQ(line.Options.MaxDevices, 12u);
    EXPECT_TRUE(line.Options.Ports.empty());
}

TEST(FlashOptions, ComPortsMapAsInTheWindow)
{
    TScopedEnv com2("KORVANA_COM2", "/tmp/korvana-redirected");
    // Clears COM1 for this test, so that a redirection set on the machine cannot change the
    // expected /dev/ttyS0.
    TScopedEnv com1("KORVANA_COM1", std::nullopt);
    // Without a redirection, COMn is /dev/ttyS(n-1): COM1 gives ttyS0 and COM256 gives ttyS255. An
    // empty result means a COM name with no valid number, such as COM0 or COM01 with its leading
    // zero.
    EXPECT_EQ(FlashPortDevice("COM1"), "/dev/ttyS0");
    EXPECT_EQ(FlashPortDevice("COM2"), "/tmp/korvana-redirected");
    EXPECT_EQ(FlashPortDevice("COM256"), "/dev/ttyS255");
    EXPECT_EQ(FlashPortDevice("COM0"), "");
    EXPECT_EQ(FlashPortDevice("COM01"), "");
    EXPECT_EQ(FlashPortDevice("/dev/ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(FlashPortDevice("COMX"), "COMX");  // not a COM name: a path as it stands

    const auto line = Parse({"fw.kvn", "--port", "COM1", "--port", "COM2"});
    ASSERT_TRUE(line.Ok()) << line.UsageError;
    // Given keeps the name as typed, while Device holds the path it stands for.
    EXPECT_EQ(line.Options.Ports[0].Given, "COM1");
    EXPECT_EQ(line.Options.Ports[0].Device, "/dev/ttyS0");
    EXPECT_EQ(line.Options.Ports[1].Device, "/tmp/korvana-redirected");
}

// A ports.conf line that cannot be read leaves the names it does not assign
// without a device: --port fails with the file and line, never opening
// /dev/ttyS(n-1) in its place.
TEST(FlashOptions, AnUnreadableAssignmentFailsTheComName)
{
    // Made before the path of the assignment file is asked for, and kept until the test ends.
    TPrivateConfig config;
    const std::filesystem::path file = PortAssignmentFile();
    // Opening a stream for writing does not create folders, so the parent must exist first.
    std::filesystem::create_directories(file.parent_path());
    // The first line is well formed; the second is not, as its name is in small letters. The
    // stream is a temporary, so the text is written out and the file closed before the parser
    // reads it.
    std::ofstream(file) << "COM1=/tmp/korvana-assigned\ncom200=/dev/ttyUSB7\n";

    // No readable line assigns COM200. Falling back to the usual rule would open /dev/ttyS199,
    // although the user evidently meant the number to go somewhere else.
    const auto line = Parse({"fw.kvn", "--port", "COM200"});
    EXPECT_FALSE(line.Ok());
    EXPECT_EQ(line.UsageError, "--port COM200: no device: " + file.string()
                                   + ":2: cannot read this line (expected COMn=device)");
    // COM1 is assigned on the readable line, so the bad line after it does no harm.
    const auto assigned = Parse({"fw.kvn", "--port", "COM1"});
    ASSERT_TRUE(assigned.Ok()) << assigned.UsageError;
    EXPECT_EQ(assigned.Options.Ports[0].Device, "/tmp/korvana-assigned");
}

TEST(FlashOptions, TheSameDeviceTwiceIsAUsageError)
{
    TTempTree tree;
    const auto device = tree.File("dev/ttyUSB0");
    const auto other = tree.File("dev/ttyUSB1");
    const auto link = tree.Link("dev/serial/by-id/usb-FTDI_FT232R-if00-port0", "../../ttyUSB0");
    // A hard link is a second name for one file, and resolving paths cannot show that; the files
    // themselves have to be compared.
    std::filesystem::create_hard_link(device, tree / "dev/hardlink");
    // Makes COM3 lead to the first device, so a COM name and a plain path can meet.
    TScopedEnv com3("KORVANA_COM3", device.string());

    struct TTwiceCase {
        std::string First;
        std::string Second;
        bool Same;
    };
    // Paths that exist are the same when they reach one file, through a link, a hard link or "..".
    // For dev/gone there is no file to compare, so the cleaned-up path decides: dev/./gone equals
    // dev/gone, and dev/gone2 does not.
    const TTwiceCase cases[] = {
        {device.string(), device.string(), true},
        {device.string(), link.string(), true},
        {link.string(), (tree / "dev/serial/by-id/../../ttyUSB0").string(), true},
        {device.string(), (tree / "dev/hardlink").string(), true},
        {"COM3", device.string(), true},
        {device.string(), other.string(), false},
        {link.string(), other.string(), false},
        {(tree / "dev/gone").string(), (tree / "dev/./gone").string(), true},
        {(tree / "dev/gone").string(), (tree / "dev/gone2").string(), false},
        {(tree / "dev/gone").string(), device.string(), false},
    };
    for (const TTwiceCase &c : cases) {
        const auto line = Parse({"fw.kvn", "--port", c.First, "--port", c.Second});
        // Works both ways: a pair marked Same must be refused, and any other must be accepted.
        EXPECT_EQ(!line.Ok(), c.Same) << c.First << " / " << c.Second << ": " << line.UsageError;
        if (c.Same) {
            // The error refuses the later port and also names the earlier one, each as it was
            // typed.
            EXPECT_NE(line.UsageError.find("--port " + c.Second), std::string::npos) << line.UsageError;
            EXPECT_NE(line.UsageError.find(c.First), std::string::npos) << line.UsageError;
        }
    }
}

// A long list is checked in one pass; the duplicate still names the first of the two.
TEST(FlashOptions, ALongListNamesTheEarlierOfTwoPortsForOneDevice)
{
    TTempTree tree;
    std::vector<std::string> args{"fw.kvn"};
    for (int i = 0; i < 2000; ++i) {
        args.push_back("--port");
        args.push_back((tree / ("dev/gone" + std::to_string(i))).string());
    }
    // The 2000 different ports must pass first, so that the error below can come only from the one
    // added after them.
    ASSERT_TRUE(ParseFlashCommandLine(args).Ok());
    args.push_back("--port");
    // Without the "./" this is the path added when i was 1234, so the error must point there, deep
    // inside the list.
    args.push_back((tree / "dev/./gone1234").string());
    const TFlashCommandLine line = ParseFlashCommandLine(args);
    EXPECT_EQ(line.UsageError,
              "--port " + args.back() + ": the same device as --port " + (tree / "dev/gone1234").string());
}

TEST(FlashOptions, APseudoTerminalAndALinkToItAreOneDevice)
{
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // ptsname may return a buffer that its next call overwrites, so the name is copied at once;
    // otherwise the second call could change the first name. The masters stay open until the end,
    // because the slave names go away with them.
    const std::string slave = ::ptsname(master);
    // The second terminal is not unlocked, since only its name is needed for the comparison.
    const int second = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(second, 0);
    const std::string otherSlave = ::ptsname(second);

    TTempTree tree;
    // The link lies outside /dev, so its own path says nothing about the terminal behind it.
    const auto link = tree.Link("ttyKORVANA", slave);
    EXPECT_TRUE(SameDevice(slave, link.string()));
    EXPECT_FALSE(SameDevice(slave, otherSlave));
    EXPECT_FALSE(Parse({"fw.kvn", "--port", slave, "--port", link.string()}).Ok());
    EXPECT_TRUE(Parse({"fw.kvn", "--port", slave, "--port", otherSlave}).Ok());
    ::close(second);
    ::close(master);
}

}  // namespace

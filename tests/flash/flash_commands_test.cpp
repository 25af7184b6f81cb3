// The flasher's commands that update nothing: --verify-only, --list-ports,
// --help and --version, and the usage errors.

#include "FlashRunSupport.h"

#include "package/PackageInspect.h"
#include "package/PackageReport.h"
#include "tools/flash/FlashHelp.h"

namespace {

// Compares the whole output line by line, so an extra, missing or reordered line fails as surely
// as a wrong one. The notes are indented by two spaces, blank lines too, which is why "  " is
// expected and not an empty string.
TEST(FlashVerifyOnly, ValidPackageShowsWhatKvnInfoShows)
{
    TTempTree tree;
    const auto package = WriteSamplePackage(tree);
    TFakeDevices devices;
    const auto run = RunFlash({"--verify-only", package.string()}, devices);
    EXPECT_EQ(run.Status, 0) << run.Err;
    const std::vector<std::string> expected{
        "file: " + package.string(), "size: 250152 bytes", "trailer: valid", "params: 01 02 A0 FF",
        "notes: 340 bytes", "  KORVANA! M2 — обновление встроенного ПО", "  Версия 2.14 от 12.03.2024", "  ",
        "  Что нового:", "   * ускорен обмен по линии RS-232 до 57600 бит/с;",
        "   * исправлена ошибка сохранения настроек при сбое питания;",
        "   * добавлен контроль целостности каждого блока данных;",
        "   * уточнены показания датчика температуры.", "  ",
        "  Не отключайте прибор до окончания обновления.", "banner: 3654 bytes, 40 x 30, 24 bits per pixel",
        // and the answer kvn verify gives
        "signature: not checked (no key is trusted)"};
    std::vector<std::string> lines;
    // getline drops the line ends, so this comparison does not notice whether the last line has
    // one.
    std::istringstream in(run.Out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(run.Err, "");
}

// Three ways to fail, all with status 1. A file that can be read but is too short is reported on
// stdout, as a finding about the package; a path that cannot be opened leaves stdout empty and is
// explained on stderr.
TEST(FlashVerifyOnly, InvalidOrMissingPackageExitsOne)
{
    TTempTree tree;
    // 1000 bytes is far below the 250,152 that the message names.
    const auto shortFile = tree.File("short.kvn", std::string(1000, 'x'));
    TFakeDevices devices;
    const auto run = RunFlash({"--verify-only", shortFile.string()}, devices);
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(Contains(run.Out, "trailer: does not match (shorter than 250,152 bytes)\n")) << run.Out;

    const auto missing = RunFlash({"--verify-only", (tree / "none.kvn").string()}, devices);
    EXPECT_EQ(missing.Status, 1);
    EXPECT_EQ(missing.Out, "");
    EXPECT_TRUE(Contains(missing.Err, "korvana-flash: cannot open '")) << missing.Err;

    const auto directory = RunFlash({"--verify-only", tree.Root().string()}, devices);
    EXPECT_EQ(directory.Status, 1);
    EXPECT_TRUE(Contains(directory.Err, "is a directory")) << directory.Err;
}

// The third argument of RunFlash puts the temporary tree in place of the root folder, so the
// result does not depend on the ports of the machine. The paths printed are still those under
// /dev, without the tree's own prefix.
TEST(FlashListPorts, ListsTheFakeTreeOneLineEach)
{
    TTempTree tree;
    // ttyS0 and ttyS1 are built alike except for this number, 4 against 0, so it alone decides
    // that the second is left out.
    tree.File("sys/class/tty/ttyS0/type", "4\n");
    tree.Dir("sys/class/tty/ttyS0/device");
    tree.File("dev/ttyS0");
    tree.File("sys/class/tty/ttyS1/type", "0\n");  // a name without a UART
    tree.Dir("sys/class/tty/ttyS1/device");
    tree.File("dev/ttyS1");
    // This one has no type file at all and must still be listed.
    tree.Dir("sys/class/tty/ttyUSB0/device");
    tree.File("dev/ttyUSB0");
    // The target is relative to the link's folder: two steps up from dev/serial/by-id is dev,
    // which gives dev/ttyUSB0.
    tree.Link("dev/serial/by-id/usb-FTDI_FT232R-if00-port0", "../../ttyUSB0");
    TFakeDevices devices;
    const auto run = RunFlash({"--list-ports"}, devices, tree.Root());
    EXPECT_EQ(run.Status, 0) << run.Err;
    std::vector<std::string> lines;
    std::istringstream in(run.Out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Stops the test on a wrong count, as the lines are indexed below.
    ASSERT_EQ(lines.size(), 3u) << run.Out;
    // rfind with position 0 can match only at the start, so this is a prefix test. The space after
    // the name keeps a longer one, such as /dev/ttyS01, from passing.
    EXPECT_EQ(lines[0].rfind("/dev/ttyS0 ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("/dev/ttyUSB0 ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("/dev/serial/by-id/usb-FTDI_FT232R-if00-port0 -> /dev/ttyUSB0", 0), 0u)
        << lines[2];

    // Finding no device is not an error: the status stays 0 and the remark goes to stderr, so a
    // script reading stdout gets an empty list.
    TTempTree empty;
    const auto none = RunFlash({"--list-ports"}, devices, empty.Root());
    EXPECT_EQ(none.Status, 0);
    EXPECT_EQ(none.Out, "");
    EXPECT_EQ(none.Err, "korvana-flash: no serial devices found\n");
}

TEST(FlashCommandLine, HelpAndVersionOnStdout)
{
    TFakeDevices devices;
    const auto help = RunFlash({"--help"}, devices);
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Out, FlashHelpText());
    EXPECT_EQ(help.Out.rfind("Usage: korvana-flash ", 0), 0u);
    const auto version = RunFlash({"--version"}, devices);
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out, FlashVersionText());
    // Joins both error outputs, so text in either one fails the check.
    EXPECT_EQ(help.Err + version.Err, "");
}

TEST(FlashCommandLine, UsageErrorsExitTwoAndNameTheArgument)
{
    TTempTree tree;
    const auto package = WriteSamplePackage(tree).string();
    // Each case pairs a command line with a piece of text the error must contain. In the case with
    // two ports the spellings differ, but /dev/../dev/korvana-x leads back to /dev/korvana-x, so
    // the second is refused as a repeat.
    const struct {
        std::vector<std::string> Args;
        std::string Named;
    } cases[] = {
        {{}, "no package given"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{package}, "no --port given"},
        {{package, "--port", "/dev/ttyUSB0", "--baud", "1234"}, "--baud 1234"},
        {{package, "--port", "/dev/ttyUSB0", "--address", "12"}, "--address 12"},
        {{package, "--port", "COM0"}, "--port COM0"},
        {{package, "--port", "/dev/korvana-x", "--port", "/dev/../dev/korvana-x"},
         "the same device as --port /dev/korvana-x"},
        {{"--list-ports", package}, "--list-ports takes no package"},
        {{"-p"}, "option '-p' needs a value"},
        {{package, "-p", "/dev/ttyUSB0", "-x"}, "unknown option '-x'"},
    };
    for (const auto &c : cases) {
        // Fresh devices for each case, so that no case can depend on an earlier one.
        TFakeDevices devices;
        const auto run = RunFlash(c.Args, devices);
        EXPECT_EQ(run.Status, 2) << c.Named;
        EXPECT_EQ(run.Out, "") << c.Named;
        EXPECT_TRUE(Contains(run.Err, c.Named)) << run.Err;
        // The leading newline demands that the usage text start on a line of its own, after the
        // error.
        EXPECT_TRUE(Contains(run.Err, "\nUsage: korvana-flash ")) << run.Err;
    }
}

// --log makes its folder and the folders above it; a folder that cannot be
// made stops the run before anything is sent.
TEST(FlashCommandLine, LogMakesItsFolder)
{
    TTempTree tree;
    const auto package = WriteSamplePackage(tree).string();
    // Neither "station 3" nor "logs" exists yet, so two levels have to be made; the space checks
    // that the path is taken whole.
    const auto logs = tree / "station 3/logs";
    TFakeDevices devices;
    const auto run = RunFlash({package, "--log", logs.string(), "-p", "/dev/ttyUSB0"}, devices);
    EXPECT_EQ(run.Status, 0) << run.Err;
    // Counts the entries of the folder: one run for one port leaves exactly one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(logs), {}), 1);

    // A regular file cannot hold a folder, so making "plain/logs" is bound to fail, whatever
    // rights the test runs with.
    const auto plain = tree.File("plain");
    // A second set of devices, because the first already holds the commands of the successful run
    // and would spoil the check for none below.
    TFakeDevices refused;
    const auto failed =
        RunFlash({package, "--log", (plain / "logs").string(), "-p", "/dev/ttyUSB0"}, refused);
    EXPECT_EQ(failed.Status, 2);
    EXPECT_TRUE(Contains(failed.Err, "--log " + (plain / "logs").string() + ": ")) << failed.Err;
    EXPECT_TRUE(refused.Record("/dev/ttyUSB0").Commands.empty());
}

}  // namespace

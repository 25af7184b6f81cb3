// korvana-sample-package: writes the sample update package, for
// scripts/run's demonstration. Its command line answers as the other
// programs' do: --help, --version, and exit status 2 for a usage error.

#include "korvana/Version.h"
#include "tools/sample/SamplePackage.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

constexpr const char *Name = "korvana-sample-package";
constexpr const char *Synopsis = "[--simulator] [--banner FILE.bmp] OUT.kvn";
constexpr const char *Description =
    R"(Writes the sample update package to OUT.kvn: the package that the tests,
the benchmark and the screenshots load, with the banner read from FILE.bmp
when one is given.

  --simulator         the sample the Debian package installs, whose notes
                      say that it is a sample for korvana-sim, not firmware
  --banner FILE.bmp   the package's banner picture instead of the sample's
  --help              this text
  --version           the program's version
)";

// Returns the exit status, so that main can report and leave in one statement.
int UsageError(const std::string &message)
{
    std::fprintf(stderr, "%s: %s\nUsage: %s %s\nTry '%s --help'.\n", Name, message.c_str(), Name, Synopsis,
                 Name);
    return 2;
}

// For failures of the work itself: status 1, kept apart from the 2 of a wrong command line.
int Fail(const std::string &message)
{
    std::fprintf(stderr, "%s: %s\n", Name, message.c_str());
    return 1;
}

}  // namespace

// Arguments are read in order and the first one that settles the outcome wins: --help before an
// unknown option exits with 0, after it with 2. No file is opened until all of them have been
// read.
int main(int argc, char **argv)
{
    std::string bannerPath;
    std::string outPath;
    bool simulator = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            std::printf("Usage: %s %s\n%s", Name, Synopsis, Description);
            return 0;
        }
        if (arg == "--version") {
            std::printf("%s %s\n", Name, KorvanaVersion);
            return 0;
        }
        if (arg == "--simulator") {
            simulator = true;
        } else if (arg == "--banner") {
            // The next argument is taken as the value even if it starts with a dash, so --banner
            // --simulator names a file called --simulator.
            if (++i == argc)
                return UsageError("option '--banner' needs a value");
            bannerPath = argv[i];
        } else if (arg.size() > 1 && arg.front() == '-') {
            // A lone "-" is too short for this branch and is taken as the output path.
            return UsageError("unknown option '" + std::string(arg) + "'");
        } else if (!outPath.empty()) {
            return UsageError("unexpected argument '" + std::string(arg) + "'");
        } else {
            outPath = arg;
        }
    }
    // Empty means not given, so an empty argument for OUT.kvn ends here as well.
    if (outPath.empty())
        return UsageError("missing argument");

    TPackageContents contents = simulator ? SimulatorSampleContents() : SamplePackageContents();
    // The file's bytes replace the sample's banner unchanged; whether they fit is left to
    // BuildPackage.
    if (!bannerPath.empty()) {
        std::ifstream banner(bannerPath, std::ios::binary);
        if (!banner)
            return Fail("cannot read " + bannerPath);
        contents.Banner.assign(std::istreambuf_iterator<char>(banner), std::istreambuf_iterator<char>());
    }
    // BuildPackage throws when a part does not fit, for instance a banner that is too large;
    // caught here, it ends in a message and status 1 instead of terminating the program.
    try {
        if (!WritePackageFile(outPath, contents))
            return Fail("cannot write " + outPath);
    } catch (const std::exception &error) {
        return Fail(error.what());
    }
    return 0;
}

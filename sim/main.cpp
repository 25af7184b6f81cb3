// korvana-sim: the simulated update device, peer of the end-to-end tests and
// the demo device.

#include "sim/SimOptions.h"
#include "sim/SimPort.h"
#include "sim/SimulatorLoop.h"

#include "cli/OptionParser.h"
#include "korvana/Version.h"

#include <cstdio>

int main(int argc, char **argv)
{
    TSimOptionsResult parsed = ParseSimOptions(argc, argv);
    if (parsed.Help) {
        std::fputs(SimHelpText().c_str(), stdout);
        return 0;
    }
    if (parsed.Version) {
        std::printf("korvana-sim %s\n", KorvanaVersion);
        return 0;
    }
    if (!parsed.Options) {
        std::fputs(UsageErrorText("korvana-sim", parsed.Error, "Usage: korvana-sim [OPTION]...").c_str(),
                   stderr);
        return 2;
    }
    TSimOptions &options = *parsed.Options;

    // Before anything else, so a signal sent right after the path line is
    // already queued for the signalfd and never takes its default action.
    if (!TSimulatorLoop::BlockControlSignals()) {
        std::perror("korvana-sim: sigprocmask");
        return 1;
    }

    std::string error;
    std::unique_ptr<TSimPort> port = options.DevicePath.empty()
                                         ? TSimPort::OpenPseudoTerminal(error)
                                         : TSimPort::OpenDevice(options.DevicePath, error);
    if (!port) {
        std::fprintf(stderr, "korvana-sim: %s\n", error.c_str());
        return 1;
    }
    if (!options.LinkPath.empty() && !port->CreateLink(options.LinkPath, error)) {
        std::fprintf(stderr, "korvana-sim: %s\n", error.c_str());
        return 1;
    }

    std::printf("%s\n", port->Path().c_str());
    std::fflush(stdout);

    TSimulatorLoop loop(std::move(options), std::move(port));
    return loop.Run();
}

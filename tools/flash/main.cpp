// korvana-flash: the update from the command line, on one or more devices.

#include "serial/DeviceMonitor.h"
#include "tools/flash/FlashProgram.h"
#include "tools/flash/HeadlessLinkFactory.h"

#include <csignal>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    // A reader that goes away (korvana-flash ... | head) must not end an
    // update half-way: its writes fail and the devices run on.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    TFlashEnvironment environment;
    environment.Factory = HeadlessLinkFactory;
    environment.Monitor = OpenUdevMonitor;
    environment.DeviceManagerRuns = DeviceManagerRuns;
    return RunFlashProgram(args, environment);
}

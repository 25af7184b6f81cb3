// korvana-flash: the update from the command line, on one or more devices.

#include "tools/flash/FlashProgram.h"
#include "tools/flash/HeadlessLinkFactory.h"

#include <string>
#include <vector>

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    TFlashEnvironment environment;
    environment.Factory = HeadlessLinkFactory;
    return RunFlashProgram(args, environment);
}

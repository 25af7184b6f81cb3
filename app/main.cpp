/*
 * Decides whether the command line is answered at once or starts the program. The usage record
 * goes to AnswerProgramOptions; an exit status from it ends the process before RunKorvana is
 * called, and without one RunKorvana gets the first collected argument as its package path.
 */
#include "app/ProgramOptions.h"
#include "app/Startup.h"

#include <string>
#include <vector>

namespace {

// The raw string keeps its line breaks and indentation as text, so reindenting it along with the
// code would change the help.
const TProgramUsage KorvanaUsage{
    "korvana",
    "[--help | --version] [FILE.kvn]",
    R"(Writes firmware into a device on an RS-232 line from an update package (.kvn).

The window opens COM1 at 9600 bit/s. Press File to open a package: it is
checked against its checksum trailer, and its release notes and banner are
shown. Start writes the firmware into the device; every step and failure is
a line in the status log.

FILE.kvn, given (as a file manager opens a package with the program), is
loaded once the window is shown, as File loads a chosen file: the same lines
in the log, and Start is available when it verifies. A second file or an
unknown option is a usage error (exit status 2).

COMn (COM1 to COM4) opens the device named by the environment variable
KORVANA_COMn when it is set, else the device assigned to COMn in the
terminal window's CONFIG dialog (kept in ~/.config/korvana/ports.conf),
otherwise /dev/ttyS0 to /dev/ttyS3. A user who is not root must be in
the group dialout to open serial devices.

The window opens on the X server named by DISPLAY (a Wayland desktop's
Xwayland too); with only WAYLAND_DISPLAY set it runs natively when Qt's
Wayland plugin (qt6-wayland) is installed. QT_QPA_PLATFORM overrides both.
Without a display it says so and exits 1; korvana-flash needs none.

  -h, --help      this text
  -V, --version   the program's version
)",
    0,
    {},
    1};

}  // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> arguments;
    // Tests whether there is a status, not its value: a status of 0 ends the program here too.
    if (const auto status = AnswerProgramOptions(KorvanaUsage, argc, argv, &arguments))
        return *status;
    // An empty string stands for no FILE.kvn; front() may not be called on an empty vector.
    return RunKorvana(argc, argv, arguments.empty() ? std::string() : arguments.front());
}

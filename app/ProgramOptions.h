#pragma once
// The command line of the window programs (korvana, korvana-bench,
// korvana-screenshot): --help and --version, answered before any window or
// platform plugin exists, so that they work without a display.

#include <optional>
#include <span>
#include <string>
#include <vector>

// An option of the program's own, which the program reads itself.
struct TProgramOption {
    const char *Name;  // "--chatty-seconds"
    bool TakesValue = false;
};

struct TProgramUsage {
    const char *Name;                              // the executable's name, e.g. "korvana"
    const char *Synopsis;                          // what follows the name on the usage line
    const char *Description;                       // the rest of the --help text
    int Arguments = 0;                             // how many plain arguments the program takes
    std::span<const TProgramOption> Options = {};  // passed on to the program
    int OptionalArguments = 0;                     // how many more plain arguments it may take
};

// Prints the help or the version, or a usage error naming the wrong argument
// on stderr, and returns the exit status (0, or 2 for a usage error). Returns
// nothing when the program should run with its plain arguments, which then
// go to `arguments` when it is given.
std::optional<int> AnswerProgramOptions(const TProgramUsage &usage, int argc, char **argv,
                                        std::vector<std::string> *arguments = nullptr);

// Writes korvana-flash's man page with its sections on the update's steps
// and error codes taken from the update's own table: the page, configured,
// with the marker line replaced.
//   korvana-flash-man-steps IN OUT

#include "dialogue/UpdateSteps.h"
#include "protocol/Cp1251.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

constexpr std::string_view Marker = ".\\\" korvana-flash: steps and codes";

// Text for roff: a backslash and a hyphen as roff writes them.
std::string Roff(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    return out;
}

std::string StepsAndCodes()
{
    std::ostringstream page;
    page << ".SH UPDATE STEPS\n"
            "The progress and the summary name the step each device is in:\n";
    for (const TUpdateStepRow &row : UpdateSteps)
        page << ".TP\n.B " << Roff(row.Name) << "\n" << Roff(row.Meaning) << ".\n";
    page << ".SH ERROR CODES\n"
            "A request that must succeed and gets another answer than \"0\" ends the\n"
            "device's update with the window's error line; the message, the summary\n"
            "and the JSON carry its code:\n";
    for (const TUpdateErrorRow &row : UpdateErrors)
        page << ".TP\n.B " << Roff(row.Code) << "\n\"" << Roff(row.Letter) << "\", " << Roff(row.Meaning)
             << ", in the step " << Roff(UpdateStepName(row.Step)) << "; the log reads \""
             << Roff(Cp1251ToUtf8(row.LogLine)) << "\". Check: " << Roff(row.Check) << ".\n";
    return page.str();
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "Usage: korvana-flash-man-steps IN OUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    std::ostringstream out;
    bool replaced = false;
    for (std::string line; std::getline(in, line);) {
        if (line == Marker) {
            out << StepsAndCodes();
            replaced = true;
        } else {
            out << line << '\n';
        }
    }
    if (!in.eof() || !replaced) {
        std::cerr << argv[1] << ": " << (replaced ? "cannot be read" : "has no marker line") << '\n';
        return 1;
    }
    std::ofstream(argv[2]) << out.str();
    return 0;
}

#pragma once
// A pseudo-terminal standing in for a COM line: the component opens the
// slave through KORVANA_COMn, the test keeps the master and plays the device.

#include "tests/support/TestDeadline.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TPtyLine {
public:
    explicit TPtyLine(const char *portVariable = "KORVANA_COM1");
    ~TPtyLine();
    TPtyLine(const TPtyLine &) = delete;
    TPtyLine &operator=(const TPtyLine &) = delete;

    bool Ok() const { return FMaster >= 0 && !FSlavePath.empty(); }
    int Master() const { return FMaster; }
    const std::string &SlavePath() const { return FSlavePath; }

    // The device end goes away: the slave sees a hang-up.
    void CloseMaster();

    // Writes all bytes, waiting for room; false when the deadline passes first.
    bool Write(const std::vector<std::uint8_t> &bytes, std::chrono::milliseconds deadline = MustHappenWithin);
    // Reads until count bytes have come or the deadline passes.
    std::vector<std::uint8_t> Read(std::size_t count, std::chrono::milliseconds deadline = MustHappenWithin);
    // Whatever is waiting right now.
    std::vector<std::uint8_t> Pending();

private:
    int FMaster = -1;
    std::string FSlavePath;
    std::string FVariable;
};

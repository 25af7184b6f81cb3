#pragma once
// A pseudo-terminal standing in for a COM port: the program opens the slave,
// the test plays the device on the master.

#include <QString>

#include <cstdint>

class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool IsOpen() const { return FMaster >= 0; }
    int Master() const { return FMaster; }
    const QString &SlavePath() const { return FSlavePath; }

    // The line speed the slave side is set to (bit/s), 0 when unknown.
    std::uint32_t LineSpeed() const;

private:
    int FMaster = -1;
    QString FSlavePath;
};

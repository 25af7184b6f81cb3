#pragma once
// The simulator's end of the serial line: the master of a fresh pseudo-terminal
// pair, or a real serial device.

#include <memory>
#include <string>

class TSimPort {
public:
    // A pty pair, its slave set raw at 9600 8N1 before anyone can open it.
    // The simulator keeps a slave descriptor of its own open (and never reads
    // it), so a tool that closes and reopens the port does not hang up the master.
    static std::unique_ptr<TSimPort> OpenPseudoTerminal(std::string &error);
    // A real serial device, set raw at 9600 8N1.
    static std::unique_ptr<TSimPort> OpenDevice(const std::string &path, std::string &error);

    ~TSimPort();
    TSimPort(const TSimPort &) = delete;
    TSimPort &operator=(const TSimPort &) = delete;

    // Non-blocking descriptor the device reads requests from and writes answers to.
    int LineFd() const { return FLineFd; }
    // What the tool opens: the slave's path, or the device path.
    const std::string &Path() const { return FPath; }

    // A symlink at `linkPath` to Path(), replacing whatever is there; removed by Close().
    bool CreateLink(const std::string &linkPath, std::string &error);

    // Closes both descriptors (the tool sees a hang-up) and removes the link.
    void Close();

private:
    TSimPort() = default;

    int FLineFd = -1;
    int FOwnSlaveFd = -1;
    std::string FPath;
    std::string FLinkPath;
};

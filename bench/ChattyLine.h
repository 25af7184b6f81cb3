#pragma once
// A chatty line: a far end that sends as fast as a pseudo-terminal takes it,
// non-zero bytes with a 0x00 every 64 bytes, while the terminal window is
// open and captures every received byte (DUMP mode). Measures the program's
// resident size, how late a 50 ms timer fires, and whether the capture file
// holds every byte of every chunk the terminal accepted.

#include <cstdint>

struct TChattyLineFigures {
    double Seconds = 0;
    std::uint64_t BytesSent = 0;      // taken by the pseudo-terminal
    std::uint64_t BytesReceived = 0;  // handed to the terminal window
    std::uint64_t ChunksAccepted = 0;
    std::uint64_t ChunksDropped = 0;  // found the receive FIFO full: dropped whole
    double RssStartMB = 0;            // 10^6 bytes
    double RssMaxMB = 0;
    double RssEndMB = 0;
    std::uint64_t TimerTicks = 0;
    double LatenessP99Ms = 0;  // of a 50 ms timer
    double LatenessMaxMs = 0;
    std::uint64_t CaptureBytes = 0;
    std::uint64_t ExpectedCaptureBytes = 0;
    bool CaptureComplete = false;  // the file is exactly the lines of the accepted bytes
    int ReceiveFieldChars = 0;     // what e_Receive holds at the end
};

// The program's windows exist and the main window has been shown. COM1 is
// pointed at a fresh pseudo-terminal for the run; the capture goes to a
// temporary home directory. std::runtime_error when the run cannot be set up.
TChattyLineFigures MeasureChattyLine(double seconds);

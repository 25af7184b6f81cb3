#pragma once
// A private Xvfb for the bench's runs under a real X server. Xvfb picks a
// free display number itself and reports it (-displayfd), so parallel runs
// never share one. (The real-input suite has its own, in tests/x11, which
// the bench may not include.)

#include <QProcess>
#include <QString>

class TXvfbServer {
public:
    TXvfbServer() = default;
    ~TXvfbServer();
    TXvfbServer(const TXvfbServer &) = delete;
    TXvfbServer &operator=(const TXvfbServer &) = delete;

    // Starts the server and waits for its display number; false with
    // ErrorText() when it cannot.
    bool Start(int timeoutMs = 30000);

    QString Display() const { return FDisplay; }  // ":N", for DISPLAY
    QString ErrorText() const { return FError; }

private:
    QProcess FServer;
    QString FDisplay;
    QString FError;
};

#pragma once
// A private X server for tests that send real input: Xvfb picks a free
// display number itself and reports it (-displayfd), so parallel runs never
// share one.

#include <QProcess>
#include <QString>

class VirtualDisplay {
public:
    VirtualDisplay() = default;
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // Starts the server and waits for its display number.
    bool start(int timeoutMs = 30000);
    void stop();

    // ":N", for DISPLAY.
    QString name() const { return FName; }
    QString errorText() const { return FError; }

    static QString serverPath();

private:
    QProcess FServer;
    QString FName;
    QString FError;
};

#pragma once
// A private X server for the runs under a real display (the real-input
// suite, the demonstration, the bench): Xvfb picks a free display number
// itself and reports it (-displayfd), so parallel runs never share one.

#include <QProcess>
#include <QString>

class TVirtualDisplay {
public:
    TVirtualDisplay() = default;
    ~TVirtualDisplay();
    TVirtualDisplay(const TVirtualDisplay &) = delete;
    TVirtualDisplay &operator=(const TVirtualDisplay &) = delete;

    // Starts the server and waits for its display number.
    bool Start(int timeoutMs = 30000);
    void Stop();

    // ":N", for DISPLAY.
    QString Name() const { return FName; }
    QString ErrorText() const { return FError; }

    static QString ServerPath();

private:
    QProcess FServer;
    QString FName;
    QString FError;
};

#pragma once
// A private X server for the runs under a real display (the real-input
// suite, the demonstration, the bench): Xvfb picks a free display number
// itself and reports it (-displayfd), so parallel runs never share one.

#include <QProcess>
#include <QSize>
#include <QString>

class TVirtualDisplay {
public:
    TVirtualDisplay() = default;
    ~TVirtualDisplay();
    TVirtualDisplay(const TVirtualDisplay &) = delete;
    TVirtualDisplay &operator=(const TVirtualDisplay &) = delete;

    // Starts the server and waits for its display number; the screen is
    // 1024 x 768 unless given.
    bool Start(int timeoutMs = 30000, QSize screen = QSize(1024, 768));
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

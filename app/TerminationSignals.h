#pragma once
// SIGTERM, SIGINT, SIGHUP and SIGQUIT taken on the GUI thread. The signal
// handler only writes the signal's number into a pipe; a socket notifier on the GUI thread
// reads it and reports it, so whatever the program does about the signal runs
// as ordinary code, between two events.

#include <QObject>

class QSocketNotifier;

class TTerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one instance per process.
    explicit TTerminationSignals(QObject *parent = nullptr);
    // Puts the previous actions back.
    ~TTerminationSignals() override;

    bool Installed() const { return FNotifier != nullptr; }

signals:
    void Arrived(int signalNumber);

private:
    void ReadPipe();

    QSocketNotifier *FNotifier = nullptr;
};

// Ends the process the way the signal's default action does, so the parent
// sees the signal in the exit status. The caller has released what must be.
[[noreturn]] void EndBySignal(int signalNumber);

// The endings that run no code of ours in order: abort() (an uncaught
// exception ends in it too) and exit() from inside Qt, as when the X
// connection breaks. Each lets every open line go as it was found before
// the process goes (OpenLines.h). Installed once per process.
void LetLinesGoOnAbruptEndings();

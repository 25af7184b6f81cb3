#include "app/TerminationSignals.h"

#include "serial/OpenLines.h"
#include "serial/SerialPort.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 4> EndingSignals = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// Read end and write end of the self-pipe; the write end is all the handler touches.
int SignalPipe[2] = {-1, -1};
struct sigaction PreviousActions[EndingSignals.size()];

extern "C" void NoteSignal(int signalNumber)
{
    const int savedErrno = errno;
    // The GUI thread may reach a request before it reads the pipe: from here
    // on none goes out.
    PortStopWrites();
    const auto byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a signal to act on.
    (void)!::write(SignalPipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

TTerminationSignals::TTerminationSignals(QObject *parent) : QObject(parent)
{
    if (SignalPipe[0] >= 0 || ::pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    FNotifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TTerminationSignals::ReadPipe);

    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a write to a line that the signal interrupts is not
    // started again behind the handler's back, but comes back with EINTR and
    // sees that writes have stopped (PortStopWrites).
    action.sa_flags = 0;
    for (std::size_t i = 0; i < EndingSignals.size(); ++i)
        ::sigaction(EndingSignals[i], &action, &PreviousActions[i]);
}

TTerminationSignals::~TTerminationSignals()
{
    if (!FNotifier)
        return;
    for (std::size_t i = 0; i < EndingSignals.size(); ++i)
        ::sigaction(EndingSignals[i], &PreviousActions[i], nullptr);
    delete FNotifier;
    FNotifier = nullptr;
    ::close(SignalPipe[0]);
    ::close(SignalPipe[1]);
    SignalPipe[0] = SignalPipe[1] = -1;
}

void TTerminationSignals::ReadPipe()
{
    unsigned char byte = 0;
    if (::read(SignalPipe[0], &byte, 1) == 1)
        emit Arrived(byte);
}

void EndBySignal(int signalNumber)
{
    std::fflush(nullptr);
    // SIGQUIT's default action also dumps core; the program ended in order,
    // so there is nothing to look at in one.
    const rlimit noCore{0, 0};
    (void)::setrlimit(RLIMIT_CORE, &noCore);
    ::signal(signalNumber, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signalNumber);
    ::_exit(128 + signalNumber);  // not reached for the ending signals
}

namespace {

extern "C" void LetLinesGoOnExit()
{
    LetOpenLinesGo();
}

// abort() goes on to its default action when this returns.
extern "C" void LetLinesGoOnAbort(int)
{
    const int savedErrno = errno;
    LetOpenLinesGo();
    errno = savedErrno;
}

}  // namespace

void LetLinesGoOnAbruptEndings()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    std::atexit(LetLinesGoOnExit);
    struct sigaction action {};
    action.sa_handler = LetLinesGoOnAbort;
    sigemptyset(&action.sa_mask);
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    ::sigaction(SIGABRT, &action, nullptr);
}

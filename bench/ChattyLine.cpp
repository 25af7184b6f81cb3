/*
 * Floods the program's COM1 through a pseudo-terminal for a set time, then reports memory, timer
 * lateness and whether the capture file is complete. A thread in TFloodSource writes the pattern
 * into the master end while the program reads the slave end. A wrapper around the terminal's
 * receive callback counts the chunks and feeds the accepted ones to TCaptureModel before passing
 * them on. At the end the file is compared with the model by length and hash, so the expected text
 * never has to be held in memory as a whole.
 */
#include "bench/ChattyLine.h"

#include "app/UMain.h"
#include "protocol/ByteFifo.h"
#include "protocol/HexText.h"
#include "protocol/LPACKET.h"
#include "serial/UIO.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int TimerIntervalMs = 50;
constexpr std::size_t FrameEvery = 64;
constexpr std::size_t WriteBlock = 4096;
constexpr std::size_t BytesPerDumpLine = 16;

// Pages times page size, in 10^6 bytes: 25000 pages of 4096 bytes are 102.4. An unreadable statm
// gives 0, which cannot raise a recorded maximum.
double ResidentMB()
{
    // Second field of statm: resident pages.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return 0;
    return fields[1].toDouble() * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

// FNV-1a over a byte stream, fed piecewise.
struct TStreamHash {
    std::uint64_t Value = 0xcbf29ce484222325ULL;
    std::uint64_t Bytes = 0;
    // The state carries over between calls, so the cuts between pieces do not matter: the model
    // adds one dump line at a time, HashFile up to 1 MiB, and equal streams still give equal
    // values.
    void Add(const char *data, std::size_t size)
    {
        for (std::size_t i = 0; i < size; ++i) {
            Value ^= static_cast<unsigned char>(data[i]);
            Value *= 0x100000001b3ULL;
        }
        Bytes += size;
    }
};

// The far end: writes the pattern as fast as the master takes it.
class TFloodSource {
public:
    TFloodSource()
    {
        // Non-blocking, so that a full terminal makes write return at once and the thread gets
        // back to its stop flag.
        FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0)
            throw std::runtime_error("no pseudo-terminal for the chatty line");
        const char *slave = ::ptsname(FMaster);
        if (!slave)
            throw std::runtime_error("no slave name for the chatty line");
        FSlavePath = slave;
    }
    ~TFloodSource()
    {
        // The thread is joined before the descriptor closes, since Run still polls and writes to
        // it.
        Stop();
        if (FMaster >= 0)
            ::close(FMaster);
    }

    const std::string &SlavePath() const { return FSlavePath; }
    std::uint64_t Sent() const { return FSent.load(); }

    void Start()
    {
        FThread = std::thread([this] { Run(); });
    }
    void Stop()
    {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
    }

private:
    void Run()
    {
        std::vector<std::uint8_t> block(WriteBlock);
        std::uint64_t position = 0;
        std::size_t pending = 0;  // bytes of block not yet taken
        std::size_t offset = 0;
        while (!FStop) {
            if (pending == 0) {
                // The position runs on across blocks, so the pattern has no seam. Multiples of 64
                // give 0; for the others the remainder plus 1 lies in 1 to 255 and is never 0.
                // Position 1 gives 1 + 131 % 255 = 132.
                for (std::size_t i = 0; i < block.size(); ++i, ++position)
                    block[i] = position % FrameEvery == 0
                                   ? 0
                                   : static_cast<std::uint8_t>(1 + (position * 131 + position / 7) % 255);
                pending = block.size();
                offset = 0;
            }
            pollfd room{FMaster, POLLOUT, 0};
            // Wakes every 100 ms to look at the stop flag.
            if (::poll(&room, 1, 100) <= 0 || (room.revents & POLLOUT) == 0)
                continue;
            // A write may take only part of the block. If 1000 of 4096 bytes go, the other 3096
            // follow from offset 1000 in later rounds, and only the bytes taken are counted as
            // sent.
            const ssize_t n = ::write(FMaster, block.data() + offset, pending);
            if (n > 0) {
                offset += static_cast<std::size_t>(n);
                pending -= static_cast<std::size_t>(n);
                FSent += static_cast<std::uint64_t>(n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                // Ends the flood on any error other than a full terminal or an interrupted call;
                // those two go back to the poll.
                return;
            }
        }
    }

    int FMaster = -1;
    std::string FSlavePath;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::atomic<std::uint64_t> FSent{0};
};

// What the capture must hold: the DUMP lines of every accepted byte.
class TCaptureModel {
public:
    // Lines run across chunk borders and enter the hash only when they are full. After 40 bytes
    // two lines are hashed and 8 bytes wait in FLine, outside the expected length.
    void Add(const std::uint8_t *bytes, std::uint32_t count)
    {
        for (std::uint32_t i = 0; i < count; ++i) {
            FLine += ByteToHex(bytes[i]);
            if (++FInLine == BytesPerDumpLine) {
                FLine += "\r\n";
                FHash.Add(FLine.data(), FLine.size());
                FLine.clear();
                FInLine = 0;
            }
        }
    }
    const TStreamHash &Hash() const { return FHash; }

private:
    std::string FLine;
    std::size_t FInLine = 0;
    TStreamHash FHash;
};

TStreamHash HashFile(const QString &path)
{
    TStreamHash hash;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return hash;
    while (!file.atEnd()) {
        const QByteArray part = file.read(1 << 20);
        hash.Add(part.constData(), static_cast<std::size_t>(part.size()));
    }
    return hash;
}

// Rounds to the nearest index of the sorted values: for 400 values and 0.99, 0.99 * 399 + 0.5 is
// 395.51, so index 395. The vector is taken by value because it gets sorted here.
double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

}  // namespace

TChattyLineFigures MeasureChattyLine(double seconds)
{
    if (!FormMain || !FormIO || !FormIO->Comm)
        throw std::runtime_error("the program's windows are not there");
    TChattyLineFigures figures;
    figures.Seconds = seconds;

    QTemporaryDir home;
    if (!home.isValid())
        throw std::runtime_error("no temporary home for the capture file");
    const QByteArray previousHome = qgetenv("HOME");
    // HOME has to change before SwapFilePath is asked, so that the path read here and the file
    // opened later both lie in the temporary directory.
    qputenv("HOME", QFile::encodeName(home.path()));
    const QString capturePath = TFormIO::SwapFilePath();

    TFloodSource source;
    // The variable must name the slave before cbSelectPortChange runs, because the port is
    // expected to be open right after that call.
    qputenv("KORVANA_COM1", QByteArray::fromStdString(source.SlavePath()));
    FormMain->cbSelectPortChange();
    if (!FormIO->Comm->Active())
        throw std::runtime_error("COM1 did not open on the chatty line");

    // The terminal window open, capturing every byte.
    FormIO->show();
    FormIO->rb_Dump_Easy->setChecked(true);
    FormIO->bbOpenSwapFileClick();
    if (!FormIO->SwapFileOpen())
        throw std::runtime_error("the capture file did not open");

    TCaptureModel model;
    // The terminal's own handler is kept so the wrapper can call it, and so it can be put back
    // afterwards.
    const TOnRecived terminal = FormIO->Comm->OnRecived();
    FormIO->Comm->SetOnRecived([&](const std::uint8_t *buffer, std::uint32_t count) {
        // The terminal's own test: a chunk that finds the FIFO full is dropped whole.
        if (count > 0 && count < 65535) {
            figures.BytesReceived += count;
            // Asked before terminal() gets the chunk, because handling the chunk can itself change
            // how full the FIFO is.
            if (FifoHasRoom(RxPacket.Fifo)) {
                ++figures.ChunksAccepted;
                model.Add(buffer, count);
            } else {
                ++figures.ChunksDropped;
            }
        }
        terminal(buffer, count);
    });

    std::vector<double> lateness;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(TimerIntervalMs);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Time since the previous tick, not since the start, so one delay is not counted again in
        // later ticks. A gap of 72 ms is 22 ms late; a gap under 50 ms counts as 0.
        const double ms = static_cast<double>(sinceTick.nsecsElapsed()) / 1e6;
        sinceTick.start();
        lateness.push_back(std::max(0.0, ms - TimerIntervalMs));
        figures.RssMaxMB = std::max(figures.RssMaxMB, ResidentMB());
    });

    // The baseline is read before the first byte is sent.
    figures.RssStartMB = ResidentMB();
    source.Start();
    sinceTick.start();
    ticker.start();
    QEventLoop loop;
    // This loop also runs the windows' events, so work they do on this thread holds up the ticker
    // and shows as lateness.
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    ticker.stop();
    source.Stop();
    // What is still on its way reaches the terminal.
    QEventLoop drain;
    QTimer::singleShot(300, &drain, &QEventLoop::quit);
    drain.exec();

    figures.RssEndMB = ResidentMB();
    figures.RssMaxMB = std::max(figures.RssMaxMB, figures.RssEndMB);
    figures.BytesSent = source.Sent();
    figures.TimerTicks = lateness.size();
    figures.LatenessP99Ms = Percentile(lateness, 0.99);
    figures.LatenessMaxMs = lateness.empty() ? 0 : *std::max_element(lateness.begin(), lateness.end());
    figures.ReceiveFieldChars = static_cast<int>(FormIO->e_Receive->text().size());

    // The wrapper refers to locals of this function, so it must be gone before they are.
    FormIO->Comm->SetOnRecived(terminal);
    FormIO->Comm->SetActive(false);
    FormIO->close();  // ends the capture
    // Read only after the capture has ended, so that output still held back by the writer is in
    // the file.
    const TStreamHash captured = HashFile(capturePath);
    figures.CaptureBytes = captured.Bytes;
    figures.ExpectedCaptureBytes = model.Hash().Bytes;
    figures.CaptureComplete = captured.Bytes == model.Hash().Bytes && captured.Value == model.Hash().Value;

    qputenv("HOME", previousHome);
    return figures;
}

#pragma once
// Three paths that are no free serial line, with what opening them must
// report: a missing file, a plain file, and a pseudo-terminal another
// program holds locked. They stay so while the object lives.

#include "serial/SerialPort.h"
#include "tests/support/PtyLine.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <vector>

class TUnusableLines {
public:
    struct TCase {
        QByteArray Path;
        TPortFailure Expected;
    };

    // Check Ready() before using Cases().
    TUnusableLines() : FHeld("KORVANA_COM2")
    {
        const QByteArray plainFile = (FDir.path() + QStringLiteral("/plain")).toLocal8Bit();
        const int file = ::open(plainFile.constData(), O_CREAT | O_WRONLY, 0600);
        if (file >= 0)
            ::close(file);
        if (FHeld.Ok())
            FHolder = ::open(FHeld.SlavePath().c_str(), O_RDWR | O_NOCTTY);
        FReady = FDir.isValid() && file >= 0 && FHolder >= 0 && ::flock(FHolder, LOCK_EX | LOCK_NB) == 0;
        FCases = {
            {(FDir.path() + QStringLiteral("/missing")).toLocal8Bit(), {TPortError::NotFound, ENOENT}},
            {plainFile, {TPortError::NotATerminal, ENOTTY}},
            {QByteArray::fromStdString(FHeld.SlavePath()), {TPortError::Busy, EWOULDBLOCK}},
        };
    }
    ~TUnusableLines()
    {
        if (FHolder >= 0)
            ::close(FHolder);
    }
    TUnusableLines(const TUnusableLines &) = delete;
    TUnusableLines &operator=(const TUnusableLines &) = delete;

    bool Ready() const { return FReady; }
    const std::vector<TCase> &Cases() const { return FCases; }

private:
    QTemporaryDir FDir;
    TPtyLine FHeld;
    int FHolder = -1;
    bool FReady = false;
    std::vector<TCase> FCases;
};

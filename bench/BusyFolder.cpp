/*
 * Fills a folder with empty numbered files and keeps renaming them at a steady rate from a second
 * process of the same executable. FillFolder has to run first with the same folder and file count,
 * because both sides work out the names from FileName instead of listing the folder.
 * TFolderRenamer passes folder, count and rate on the child's command line and ends the child on
 * Stop or destruction.
 */
#include "bench/BusyFolder.h"

#include "sim/harness/ChildProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

QString FileName(int index, bool moved)
{
    return QStringLiteral("file-%1%2").arg(index, 5, 10, QLatin1Char('0')).arg(moved ? ".moved" : "");
}

}  // namespace

bool FillFolder(const QString &folder, int files)
{
    const QDir dir(folder);
    for (int i = 0; i < files; ++i) {
        QFile file(dir.filePath(FileName(i, false)));
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

int RunRenames(const QString &folder, int files, int perSecond)
{
    if (files <= 0 || perSecond <= 0)
        return 2;
    const QDir dir(folder);
    // Whole nanoseconds per rename: 300 a second gives 3333333. Deadlines advance by this step and
    // not from the moment of waking, so one late wake-up does not lower the rate.
    const auto step = std::chrono::nanoseconds(std::chrono::seconds(1)) / perSecond;
    auto next = std::chrono::steady_clock::now();
    // Pass 0 renames file-N to file-N.moved, pass 1 back again, and so on.
    for (long long count = 0;; ++count) {
        const int index = static_cast<int>(count % files);
        // With 3 files, counts 0 to 2 add .moved, 3 to 5 take it off, and 6 starts again.
        const bool moved = (count / files) % 2 == 1;
        const QByteArray from = QFile::encodeName(dir.filePath(FileName(index, moved)));
        const QByteArray to = QFile::encodeName(dir.filePath(FileName(index, !moved)));
        // A folder left by an earlier renamer has some names the other way round.
        if (std::rename(from.constData(), to.constData()) != 0
            && std::rename(to.constData(), from.constData()) != 0) {
            std::perror("korvana-bench: rename");
            return 1;
        }
        next += step;
        std::this_thread::sleep_until(next);
    }
}

TFolderRenamer::~TFolderRenamer()
{
    Stop();
}

bool TFolderRenamer::Start(const QString &folder, int files, int perSecond)
{
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--rename-files"), folder, QStringLiteral("--files"),
                    QString::number(files), QStringLiteral("--renames-per-second"),
                    QString::number(perSecond)});
    return FProcess.waitForStarted(10000);
}

void TFolderRenamer::Stop()
{
    EndChildProcess(FProcess);
}

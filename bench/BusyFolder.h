#pragma once
// A busy working folder: many files, of which another process renames some
// every second, as a download or build folder would be while the program
// waits for an answer.

#include <QProcess>
#include <QString>

// Creates files empty files named file-00000 on in folder; false on failure.
bool FillFolder(const QString &folder, int files);

// The renaming process's body: renames perSecond of the files a second, one
// at a time on a steady schedule, back and forth, until it is terminated.
int RunRenames(const QString &folder, int files, int perSecond);

// korvana-bench started again as the renaming process.
class TFolderRenamer {
public:
    TFolderRenamer() = default;
    ~TFolderRenamer();
    TFolderRenamer(const TFolderRenamer &) = delete;
    TFolderRenamer &operator=(const TFolderRenamer &) = delete;

    // False when the process does not start.
    bool Start(const QString &folder, int files, int perSecond);
    void Stop();

private:
    QProcess FProcess;
};

#pragma once
// The main window under test: a fresh terminal and main window for every
// test, run in an empty working directory with every COM port pointing at a
// path that does not exist (a test names a pseudo-terminal where it needs one).

#include "app/UMain.h"
#include "package/PackageBuilder.h"
#include "tests/support/PtyLine.h"
#include "tests/support/TestDeadline.h"
#include "tools/sample/SamplePackage.h"

#include <QFileDialog>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the windows; the first show opens the port.
    void CreateWindows();
    void ShowMainWindow();
    void PointPortAt(int port, const QString &path);

    TFormMain &Main() { return *FormMain; }
    QString MissingPortPath() const;
    QStringList WorkingDirectoryEntries() const;

    std::unique_ptr<QTemporaryDir> FWorkDir;   // the working directory of the test
    std::unique_ptr<QTemporaryDir> FFilesDir;  // packages live here, outside it
    QString FPreviousDir;
};

// The main window shown with COM1 on a pseudo-terminal; the test keeps the
// master and plays the device there.
class MainWindowOnLineTest : public MainWindowTest {
protected:
    void SetUp() override;
    // The speed the program set on the line (bit/s), 0 when unknown.
    std::uint32_t LineSpeed() const;

    TPtyLine FLine;
};

// Mouse input the way the window delivers it: to the topmost visible image
// under the point.
QWidget *WidgetAt(QWidget *window, QPoint pos);
void MoveMouseTo(QWidget *window, QPoint pos);
void PressMouseAt(QWidget *window, QPoint pos, Qt::MouseButton button = Qt::LeftButton);

// Waits, with a deadline, for a condition while the event loop runs.
bool WaitFor(const std::function<bool()> &condition, int timeoutMs = MustHappenWithinMs);

// Package fixtures; the package itself is SamplePackageContents().
// What SampleBmp(width, height) at 24 bits shows, worked out from the rule of
// its pixel bytes rather than read back by a BMP decoder.
QImage SampleBmpPicture(int width, int height);
QImage Rgb32(const QImage &picture);
QString WritePackage(const QString &dir, const QString &name, const std::vector<std::uint8_t> &bytes);
// Runs the File action, answering its dialog with the file, or cancelling it
// when fileName is empty. whenShown gets the dialog first, while it shows.
void RunFileAction(TFormMain &window, const QString &fileName,
                   const std::function<void(QFileDialog *)> &whenShown = {});

QStringList Utf8Lines(const std::vector<std::string> &cp1251Lines);

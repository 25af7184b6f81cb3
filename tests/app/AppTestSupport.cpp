/*
 * Gives each window test a clean start and drives the window from test code. The fixtures reset
 * the global packet records, move into an empty directory and choose the COM ports through
 * environment variables, all before the windows exist. The free functions then send mouse events,
 * answer the file dialog and build the pictures and files that tests compare or open.
 */
#include "tests/app/AppTestSupport.h"

#include "app/Startup.h"
#include "package/NotesText.h"
#include "protocol/Cp1251.h"
#include "protocol/LPACKET.h"
#include "serial/UIO.h"
#include "sim/LineSpeed.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <cstdlib>

void MainWindowTest::SetUp()
{
    // These records are global, so bytes left by one test would otherwise reach the next.
    ResetPacketRecord(SendPacket);
    ResetPacketRecord(RxPacket);
    ResetPacketRecord(LastPacket);
    FWorkDir = std::make_unique<QTemporaryDir>();
    FFilesDir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(FWorkDir->isValid() && FFilesDir->isValid());
    FPreviousDir = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(FWorkDir->path()));
    for (int port = 1; port <= 4; ++port)
        PointPortAt(port, MissingPortPath());
}

void MainWindowTest::TearDown()
{
    // The windows go first, while the directories they may use still exist; the process then
    // leaves FWorkDir before the fixture's members delete it.
    DestroyProgramWindows();
    QDir::setCurrent(FPreviousDir);
}

void MainWindowOnLineTest::SetUp()
{
    MainWindowTest::SetUp();
    ASSERT_TRUE(FLine.Ok());
    // Must follow the base SetUp, which points every port at the missing path, and precede the
    // show, which opens the port.
    PointPortAt(1, QString::fromStdString(FLine.SlavePath()));
    CreateWindows();
    ShowMainWindow();
}

std::uint32_t MainWindowOnLineTest::LineSpeed() const
{
    // Termios requests on the master act on the slave it is linked to.
    return ReadLineSpeed(FLine.Master()).value_or(0);
}

void MainWindowTest::CreateWindows()
{
    FormIO = new TFormIO;
    FormMain = new TFormMain;
    FormMain->SetTerminal(FormIO);
}

void MainWindowTest::ShowMainWindow()
{
    FormMain->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FormMain));
}

void MainWindowTest::PointPortAt(int port, const QString &path)
{
    const std::string name = "KORVANA_COM" + std::to_string(port);
    // The last argument lets a later call replace an earlier value, as the on-line fixture does
    // for KORVANA_COM1.
    setenv(name.c_str(), QFile::encodeName(path).constData(), 1);
}

QString MainWindowTest::MissingPortPath() const
{
    // Lies in FFilesDir, so the working directory stays empty.
    return FFilesDir->filePath(QStringLiteral("no-such-port"));
}

QStringList MainWindowTest::WorkingDirectoryEntries() const
{
    // Hidden and system entries count too, so that dot files, sockets or dangling links left
    // behind also show up.
    return QDir(FWorkDir->path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QWidget *WidgetAt(QWidget *window, QPoint pos)
{
    QWidget *target = window->childAt(pos);
    // childAt gives null where no child lies under the point; the window itself then takes the
    // event.
    return target ? target : window;
}

namespace {

void SendMouse(QWidget *window, QPoint pos, QEvent::Type type, Qt::MouseButton button)
{
    QWidget *target = WidgetAt(window, pos);
    const QPointF local = target->mapFrom(window, pos);
    const QPointF global = window->mapToGlobal(pos);
    // A press lists its own button among those held down; a move lists none.
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QMouseEvent event(type, local, global, button, held, Qt::NoModifier);
    // Delivered synchronously: the handlers have run by the time this returns.
    QApplication::sendEvent(target, &event);
}

}  // namespace

void MoveMouseTo(QWidget *window, QPoint pos)
{
    SendMouse(window, pos, QEvent::MouseMove, Qt::NoButton);
}

void PressMouseAt(QWidget *window, QPoint pos, Qt::MouseButton button)
{
    SendMouse(window, pos, QEvent::MouseButtonPress, button);
}

bool WaitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

QImage SampleBmpPicture(int width, int height)
{
    // Rows are stored bottom-up, three bytes per pixel (blue, green, red),
    // padded to whole words; the stored bytes count up from 0.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // For a 2 x 2 picture a row takes 6 bytes, padded to 8, so the top row starts at 8. Its
        // second pixel is at 11: blue 11, green 12, red 13. Values wrap after 255.
        const int rowStart = (height - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            const int at = rowStart + 3 * x;
            picture.setPixel(x, y, qRgb((at + 2) & 0xFF, (at + 1) & 0xFF, at & 0xFF));
        }
    }
    return picture;
}

QImage Rgb32(const QImage &picture)
{
    return picture.convertToFormat(QImage::Format_RGB32);
}

QString WritePackage(const QString &dir, const QString &name, const std::vector<std::uint8_t> &bytes)
{
    const QString path = QDir(dir).filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<qint64>(bytes.size()));
    return path;
}

void RunFileAction(TFormMain &window, const QString &fileName,
                   const std::function<void(QFileDialog *)> &whenShown)
{
    // The action makes its dialog when it runs: it is there once the dialog's
    // own event loop runs this.
    QTimer::singleShot(0, &window, [&window, fileName, whenShown] {
        // FileAction blocks in the dialog, so this answer has to be queued before the call.
        // Without a dialog there is nothing to answer.
        QFileDialog *dialog = window.odGetFileName;
        if (!dialog)
            return;
        if (whenShown)
            whenShown(dialog);
        if (fileName.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(fileName);
        // selectFile leaves the name box alone while it has the focus, as it
        // has when the dialog is shown a second time: type the name there.
        if (auto *nameBox = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            nameBox->setText(fileName);
        // The cast reaches accept() through QDialog, where it is public; the call is virtual, so
        // QFileDialog's own version still runs.
        static_cast<QDialog *>(dialog)->accept();  // QFileDialog checks the chosen file
    });
    window.FileAction();
}

QStringList Utf8Lines(const std::vector<std::string> &cp1251Lines)
{
    QStringList lines;
    for (const auto &line : cp1251Lines)
        lines.append(QString::fromStdString(Cp1251ToUtf8(line)));
    return lines;
}

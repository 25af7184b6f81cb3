// korvana-screenshot DIR: renders the program's windows in typical states
// into PNG files, without a display.

#include "app/ProgramOptions.h"
#include "app/SkinPictures.h"
#include "app/Startup.h"
#include "app/UMain.h"
#include "app/artwork/Artwork.h"
#include "dialogue/DialogueTexts.h"
#include "package/PackageLayout.h"
#include "protocol/Cp1251.h"
#include "protocol/LPACKET.h"
#include "serial/UIO.h"
#include "tools/UDUMP.h"
#include "tools/sample/SamplePackage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryDir>

#include <QDeadlineTimer>
#include <QEventLoop>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// The sample package with the artwork's sample banner (none when the
// resource is missing).
bool WriteShownPackage(const QString &path)
{
    TPackageContents contents = SamplePackageContents();
    QFile banner(QString::fromLatin1(SampleBanner.Resource));
    // A banner that cannot be opened is left empty, and the package is written without it.
    contents.Banner = banner.open(QIODevice::ReadOnly) ? banner.readAll().toStdString() : std::string();
    return WritePackageFile(QFile::encodeName(path).toStdString(), contents);
}

// Pending events are run first, so that layout and text changes made just before are in the
// picture. The path goes to stdout on success and to stderr on failure.
bool Save(QWidget *window, const QDir &dir, const char *name)
{
    QApplication::processEvents();
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (!window->grab().save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// Only the value is converted to CP1251; the label is joined byte for byte.
std::string Line(std::string_view label, const char *utf8Value)
{
    return std::string(label) + Utf8ToCp1251(utf8Value);
}

// Writes the opening lines of an update into the log directly; no update runs and no device is
// asked.
void LogUpdateStart(TFormMain &window)
{
    window.SetLogColour(QColor(0, 255, 0));
    window.ClearLog();
    window.AppendLog(std::string(dialogue_text::Start));
    window.AppendLog(std::string(dialogue_text::Frame));
    window.AppendLog(Line(dialogue_text::LabelName, "KORVANA! M2"));
    window.AppendLog(Line(dialogue_text::LabelManufacturer, "ООО \"Корвана\""));
    window.AppendLog(Line(dialogue_text::LabelDate, "12.03.2024"));
    window.AppendLog(Line(dialogue_text::LabelBatch, "0042"));
    window.AppendLog(Line(dialogue_text::LabelSerial, "00017385"));
    window.AppendLog(std::string(dialogue_text::Frame));
    window.AppendLog(std::string(dialogue_text::Updating));
}

// Loads the package the way the File action does once a file is chosen.
void LoadPackage(TFormMain &window, const QString &path)
{
    window.eFileName_News->setText(path);
    // Any other result of the check leaves the banner undrawn and Start as it was, and the
    // pictures are then taken in that state.
    if (window.ProcLoadPackage(path) == TPackageCheck::Verified) {
        window.AppendLog("OK.");
        window.ProcEchoInfoBanner();
        window.SetStartEnabledForTesting(true);
    }
}

// A pseudo-terminal plays the device on COM1, so the terminal shows real traffic.
class TSampleLine {
public:
    TSampleLine()
    {
        // O_NOCTTY keeps the pseudo-terminal from becoming the process's controlling terminal, and
        // O_NONBLOCK keeps a write to it from hanging. KORVANA_COM1 is set only when all three
        // steps succeed.
        FMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (FMaster >= 0 && grantpt(FMaster) == 0 && unlockpt(FMaster) == 0)
            setenv("KORVANA_COM1", ptsname(FMaster), 1);
    }
    ~TSampleLine()
    {
        if (FMaster >= 0)
            close(FMaster);
    }
    // A copy would close the same descriptor a second time.
    TSampleLine(const TSampleLine &) = delete;
    TSampleLine &operator=(const TSampleLine &) = delete;

    // One request from the terminal and the device's answer "0" to it.
    void Exchange()
    {
        FormIO->e_Send->setText(QStringLiteral("9049H05"));
        FormIO->bbSendClick();
        auto answer = std::make_unique<TLPacket>();
        ResetPacketRecord(*answer);
        BuildPacket(*answer, 0x0901, 'H', "0");
        const std::string wire = std::string(FramePrefix) + GetWireText(*answer);
        // Without a complete write there is no full answer to wait for, so the terminal is
        // pictured with its request alone.
        if (FMaster < 0 || write(FMaster, wire.data(), wire.size()) != static_cast<ssize_t>(wire.size()))
            return;
        // Waits up to two seconds for the receive field to fill. Events are run in short passes,
        // because the terminal lives in this same thread and could not read the line otherwise.
        QDeadlineTimer deadline(2000);
        while (FormIO->e_Receive_HEX->text().isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

private:
    int FMaster = -1;
};

// Fills 0x4000 bytes in rows of 16: one row of text, then three of a number pattern. Bytes 0 to 15
// are text, byte 16 is (592 + 11) & 0xFF = 0x5B, and text returns at byte 64. CP1251 has one byte
// a character, so indexing the text by bytes cannot split a letter.
void FillReceiveBuffer()
{
    const std::string text = Utf8ToCp1251("KORVANA! M2 v2.14  Обновление ПО  ");
    for (int i = 0; i < 0x4000; ++i) {
        const auto at = static_cast<std::size_t>(i);
        RxPacket.Fifo.Buffer[at] = (i / 16) % 4 == 0 ? static_cast<std::uint8_t>(text[at % text.size()])
                                                     : static_cast<std::uint8_t>((i * 37 + 11) & 0xFF);
    }
}

const TProgramUsage ScreenshotUsage{"korvana-screenshot", "DIR",
                                    R"(Renders the program's windows in typical states into PNG files in DIR:
the main window at start, with a package, during and after an update; the
terminal and the dump window. Run it with QT_QPA_PLATFORM=offscreen to need
no display.

  -h, --help      this text
  -V, --version   the program's version
)",
                                    1};

}  // namespace

int main(int argc, char **argv)
{
    if (const auto status = AnswerProgramOptions(ScreenshotUsage, argc, argv))
        return *status;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KORVANA!"));
    // DIR is read as the last argument, which relies on the options check above having turned away
    // a call without it.
    const QDir dir(QString::fromLocal8Bit(argv[argc - 1]));
    if (!QDir().mkpath(dir.path()))
        return 1;

    // Created before the windows, so that KORVANA_COM1 already names the pseudo-terminal when they
    // are made.
    TSampleLine line;
    CreateProgramWindows();
    TFormMain &window = *FormMain;
    window.show();
    bool ok = Save(&window, dir, "main-start.png");

    // The directory and the package in it are removed when main returns.
    QTemporaryDir work;
    const QString packagePath = work.filePath(QStringLiteral("sample.kvn"));
    // Here and below the call stands left of && so that it still runs after an earlier failure;
    // one bad picture does not stop the rest, but the exit status becomes 1.
    ok = WriteShownPackage(packagePath) && ok;
    LoadPackage(window, packagePath);
    window.imgBut_Start_3MouseMove();  // Start is available: it highlights
    ok = Save(&window, dir, "main-package.png") && ok;
    // Clears the highlight so that it does not carry over into the next picture.
    window.AllImgButtonsPassive();

    LogUpdateStart(window);
    window.MyProgressBarClear();
    for (int step = 0; step < 37; ++step)
        window.MyProgressBarStep();
    ok = Save(&window, dir, "main-updating.png") && ok;

    // Goes on from the 37 steps already made, for 101 in all; the bar must not be cleared in
    // between.
    for (int step = 37; step < 101; ++step)
        window.MyProgressBarStep();
    window.AppendLog(std::string(dialogue_text::UpdateDone));
    ok = Save(&window, dir, "main-updated.png") && ok;

    line.Exchange();
    FormIO->show();
    ok = Save(FormIO, dir, "terminal.png") && ok;
    FormIO->hide();

    // The buffer is filled before the dump window is given it and shown.
    FillReceiveBuffer();
    FormDUMP->DumpBuffer = RxPacket.Fifo.Buffer;
    FormDUMP->show();
    ok = Save(FormDUMP, dir, "dump.png") && ok;
    FormDUMP->hide();

    window.SetCanCloseForTesting(true);
    window.close();
    // The windows are deleted by hand while the QApplication still exists, as Qt requires of
    // widgets; line, too, is destroyed only after them.
    delete FormDUMP;
    delete FormIO;
    delete FormMain;
    return ok ? 0 : 1;
}

#include "app/Startup.h"

#include "app/KeyboardFocus.h"
#include "app/NoQtSettingsFile.h"
#include "app/PlatformChoice.h"
#include "app/SkinPictures.h"
#include "app/TerminationSignals.h"
#include "app/UMain.h"
#include "app/UOther.h"
#include "app/WindowPlacing.h"
#include "serial/UIO.h"
#include "tools/UDUMP.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void CreateProgramWindows()
{
    InitSkinPictures();
    FormMain = new TFormMain;
    FormIO = new TFormIO;
    FormOther = new TFormOther;
    FormDUMP = new TFormDUMP;
    FormMain->SetTerminal(FormIO);
    FormIO->SetIcons(SkinPixmap(SendIcon), SkinPixmap(ReceiveIcon));
    // DUMP in the terminal shows the dump window over the receive buffer.
    FormIO->ShowDumpWindow = [](const std::uint8_t *Buffer) {
        if (!FormDUMP)
            return;
        FormDUMP->DumpBuffer = Buffer;
        FormDUMP->exec();
    };
    FormDUMP->PlaceBeside = FormMain;
    FormIO->PlaceOver = FormMain;
}

void EndProgramOnSignals()
{
    LetLinesGoOnAbruptEndings();
    auto *ending = new TTerminationSignals(QCoreApplication::instance());
    // Runs on the GUI thread, maybe inside the wait of an update's request;
    // it never returns there, so that update sends nothing more.
    QObject::connect(ending, &TTerminationSignals::Arrived, ending, [](int signalNumber) {
        if (FormIO && FormIO->Comm)
            FormIO->Comm->Release();
        EndBySignal(signalNumber);
    });
}

bool InstallQtTranslation()
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && QCoreApplication::installTranslator(translator))
        return true;
    delete translator;
    return false;
}

int RunKorvana(int argc, char **argv, const std::string &packagePath)
{
    if (const auto status = PrepareDisplayPlatform())
        return *status;
    QApplication app(argc, argv);
    DisplayPlatformStarted();
    KeepNoQtSettingsFile();
    InstallQtTranslation();
    // Qt's own formats in the windows' language too: the file dialog's type
    // names (a mime type's Russian comment) and its sizes and dates.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // The application title. No display name: Qt would append it to every
    // window's caption.
    QApplication::setApplicationName(QStringLiteral("KORVANA!"));
    InitSkinPictures();
    if (!CheckSkinPictures(AllPictures, MissingPictureStopsStartUp) && MissingPictureStopsStartUp)
        return 1;
    QApplication::setWindowIcon(QIcon(SkinPixmap(Icon)));
    // The main window ends the program, whatever other window is still open.
    QApplication::setQuitOnLastWindowClosed(false);

    CreateProgramWindows();
    EndProgramOnSignals();
    KeepKeyboardWithWindows(FormMain);
    KeepWindowsOnScreen();
    QObject::connect(FormMain, &TFormMain::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (!packagePath.empty())
        FormMain->OpenAtShow(QFile::decodeName(QByteArray::fromStdString(packagePath)));
    FormMain->show();
    const int status = QApplication::exec();
    DestroyProgramWindows();
    return status;
}

void DestroyProgramWindows()
{
    delete FormDUMP;
    delete FormOther;
    delete FormIO;
    delete FormMain;
    FormDUMP = nullptr;
    FormOther = nullptr;
    FormIO = nullptr;
    FormMain = nullptr;
}

#include "app/Startup.h"

#include "app/SkinPictures.h"
#include "app/UMain.h"
#include "app/UOther.h"
#include "serial/UIO.h"
#include "tools/UDUMP.h"

#include <QApplication>
#include <QIcon>

void CreateProgramWindows()
{
    InitSkinPictures();
    FormMain = new TFormMain;
    FormIO = new TFormIO;
    FormOther = new TFormOther;
    FormDUMP = new TFormDUMP;
    FormIO->DumpWindow = FormDUMP;
    FormDUMP->PlaceBeside = FormMain;
}

int RunKorvana(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The application title. No display name: Qt would append it to every
    // window's caption.
    QApplication::setApplicationName(QStringLiteral("KORVANA!"));
    InitSkinPictures();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/skin/icon.png")));
    // The main window ends the program, whatever other window is still open.
    QApplication::setQuitOnLastWindowClosed(false);

    CreateProgramWindows();
    QObject::connect(FormMain, &TFormMain::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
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

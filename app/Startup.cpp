#include "app/Startup.h"

#include "app/SkinPictures.h"
#include "app/UMain.h"
#include "app/UOther.h"
#include "serial/UIO.h"
#include "tools/UDUMP.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>

void CreateProgramWindows()
{
    InitSkinPictures();
    FormMain = new TFormMain;
    FormIO = new TFormIO;
    FormOther = new TFormOther;
    FormDUMP = new TFormDUMP;
    FormIO->SetIcons(QPixmap(QStringLiteral(":/skin/send_icon.png")),
                     QPixmap(QStringLiteral(":/skin/receive_icon.png")));
    // DUMP in the terminal shows the dump window over the receive buffer.
    FormIO->ShowDumpWindow = [](const std::uint8_t *Buffer) {
        if (!FormDUMP)
            return;
        FormDUMP->DumpBuffer = Buffer;
        FormDUMP->exec();
    };
    FormDUMP->PlaceBeside = FormMain;
}

int RunKorvana(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KORVANA!"));
    QApplication::setApplicationDisplayName(QStringLiteral("KORVANA!"));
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

// FormMain's picture buttons: the hover highlight, the pressed look, the
// keys that stand for a press, and the press handlers that run the actions.
// The rest of the form's logic is in UMain.cpp.

#include "app/PictureImage.h"
#include "app/UMain.h"

#include <QKeySequence>
#include <QShortcut>
#include <QString>
#include <QTimer>

#include <array>

void TFormMain::AllImgButtonsPassive()
{
    FStartHighlighted = false;
    FFileHighlighted = false;
    FExitHighlighted = false;
    const std::array<std::array<TPictureImage *, 3>, 4> stacks{{
        {imgBut_Info_1, imgBut_Info_2, imgBut_Info_3},
        {imgBut_File_1, imgBut_File_2, imgBut_File_3},
        {imgBut_Start_1, imgBut_Start_2, imgBut_Start_3},
        {imgBut_Exit_1, imgBut_Exit_2, imgBut_Exit_3},
    }};
    for (const auto &[highlight, pressed, zone] : stacks) {
        highlight->hide();
        pressed->hide();
        zone->show();
    }
}

void TFormMain::HoverButton(bool &highlighted, bool enabled, TPictureImage *highlight, TPictureImage *zone)
{
    if (highlighted || !enabled || !FIdle)
        return;
    AllImgButtonsPassive();
    highlight->show();
    zone->hide();  // lets the highlighted picture beneath receive the press
    highlighted = true;
}

void TFormMain::imgBut_File_3MouseMove()
{
    HoverButton(FFileHighlighted, FFileEnabled, imgBut_File_1, imgBut_File_3);
}

void TFormMain::imgBut_Start_3MouseMove()
{
    HoverButton(FStartHighlighted, FStartEnabled, imgBut_Start_1, imgBut_Start_3);
}

void TFormMain::imgBut_Exit_3MouseMove()
{
    HoverButton(FExitHighlighted, FExitEnabled, imgBut_Exit_1, imgBut_Exit_3);
}

void TFormMain::imgBackgroundMouseMove()
{
    AllImgButtonsPassive();
}

void TFormMain::PressButton(TPictureImage *pressed)
{
    AllImgButtonsPassive();
    pressed->show();
    tmButInfo->start();
}

// A key runs what a press on its picture button runs, pressed look included,
// and only when a press could: the button is enabled and no procedure runs.
// Its name is in the button's hint.
void TFormMain::ConnectButtonKeys()
{
    struct TButtonKey {
        QKeySequence Keys;
        const char *Name;
        bool TFormMain::*Enabled;
        void (TFormMain::*Press)();
        QString Hint;
        TPictureImage *Zone, *Highlight;
    };
    const TButtonKey keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_O), "scFile", &TFormMain::FFileEnabled,
         &TFormMain::imgBut_File_1MouseDown, QStringLiteral("Файл (Ctrl+O)"), imgBut_File_3, imgBut_File_1},
        {QKeySequence(Qt::Key_F5), "scStart", &TFormMain::FStartEnabled, &TFormMain::imgBut_Start_1MouseDown,
         QStringLiteral("Старт (F5)"), imgBut_Start_3, imgBut_Start_1},
        {QKeySequence(Qt::ALT | Qt::Key_X), "scExit", &TFormMain::FExitEnabled,
         &TFormMain::imgBut_Exit_1MouseDown, QStringLiteral("Выход (Alt+X)"), imgBut_Exit_3, imgBut_Exit_1},
    };
    for (const TButtonKey &key : keys) {
        auto *shortcut = new QShortcut(key.Keys, this);
        shortcut->setObjectName(QString::fromLatin1(key.Name));
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, [this, enabled = key.Enabled, press = key.Press] {
            if (FIdle && this->*enabled)
                (this->*press)();
        });
        key.Zone->setToolTip(key.Hint);
        key.Highlight->setToolTip(key.Hint);
    }
}

// The action runs inside the press handler; the button timer ticks meanwhile.
void TFormMain::imgBut_File_1MouseDown()
{
    PressButton(imgBut_File_2);
    FileAction();
}

void TFormMain::imgBut_Start_1MouseDown()
{
    PressButton(imgBut_Start_2);
    StartAction();
}

void TFormMain::imgBut_Exit_1MouseDown()
{
    PressButton(imgBut_Exit_2);
    ExitAction();
}

void TFormMain::tmButInfoTimer()
{
    tmButInfo->stop();
    AllImgButtonsPassive();
    if (FExitRequested)
        close();
}

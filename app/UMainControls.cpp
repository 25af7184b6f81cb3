// FormMain's designed controls and components, as its form resource holds
// them: kind, object name, place, text, picture and tab order. The form's
// logic is in UMain.cpp, its picture buttons in UMainButtons.cpp.

#include "app/FormMainDesign.h"
#include "app/FormPlacing.h"
#include "app/SkinPictures.h"
#include "app/StatusLog.h"
#include "app/UMain.h"
#include "serial/BaudRate.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <array>

using namespace form_main;

namespace {

// Goes into the log straight after the memo is created, so it stands above whatever is appended
// later.
constexpr const char *LogHello = "> Hello, User ;)";

}  // namespace

// Must run before SetTabOrder, which reads the pointers set here. Widgets created with new take
// the form, or pRS232Config, as parent and are deleted with it.
void TFormMain::CreateControls()
{
    // Visible part. Creation order is stacking order: later images lie on top.
    imgBackground = Picture(this, "imgBackground", 0, 0, 632, 446, SkinPicture(Background, Silver), true);

    // Both banner pictures are kept in members because the service area below shows the same two
    // images again.
    FBannerColor = SkinPicture(BannerColor, QColor(40, 110, 200));
    FBannerBW = SkinPicture(BannerBW, QColor(128, 128, 128));
    // Starts with a null image; neither banner is put into the visible place here.
    imgBanner = StillPicture(this, "imgBanner", 28, 28, BannerWidth, BannerHeight, QImage());

    // Each button: pressed _2 at the bottom, highlighted _1, hover zone _3 on top.
    imgBut_File_2 = Picture(this, "imgBut_File_2", 523, 23, 100, 44, SkinPicture(File2, Navy), false);
    imgBut_File_1 = Picture(this, "imgBut_File_1", 523, 23, 100, 44, SkinPicture(File1, Qt::blue), false);
    // The zone is slightly narrower than its picture: it spans x 527 to 622, the picture 523 to
    // 623.
    imgBut_File_3 = Picture(this, "imgBut_File_3", 527, 23, 95, 44, QImage(), true);
    imgBut_Start_2 = Picture(this, "imgBut_Start_2", 486, 74, 138, 40, SkinPicture(Start2, Navy), false);
    imgBut_Start_1 = Picture(this, "imgBut_Start_1", 486, 74, 138, 40, SkinPicture(Start1, Qt::blue), false);
    // Reaches one pixel right of and five below its pictures, to y 119, which still keeps it clear
    // of the Exit zone starting at y 123.
    imgBut_Start_3 = Picture(this, "imgBut_Start_3", 486, 74, 139, 45, QImage(), true);
    imgBut_Exit_2 = Picture(this, "imgBut_Exit_2", 511, 123, 113, 45, SkinPicture(Exit2, Navy), false);
    imgBut_Exit_1 = Picture(this, "imgBut_Exit_1", 511, 123, 113, 45, SkinPicture(Exit1, Qt::blue), false);
    imgBut_Exit_3 = Picture(this, "imgBut_Exit_3", 511, 123, 113, 37, QImage(), true);
    imgBut_Info_2 = Picture(this, "imgBut_Info_2", 574, 347, 44, 58, SkinPicture(Info2, Navy), false);
    imgBut_Info_1 = Picture(this, "imgBut_Info_1", 574, 347, 44, 58, SkinPicture(Info1, Qt::blue), true);
    // Unlike the three empty zones above, this one carries a picture, the passive look, over the
    // very rectangle of the other two.
    imgBut_Info_3 = Picture(this, "imgBut_Info_3", 574, 347, 44, 58, SkinPicture(Info3, Qt::gray), true);

    Label1 = Place(new QLabel(QStringLiteral("Ver. 1.08"), this), "Label1", 572, 420, 43, 13);
    FitFontToWidth(Label1);
    imgGirlColor =
        StillPicture(this, "imgGirlColor", 561, 171, 69, 171, SkinPicture(GirlColor, QColor(200, 120, 120)));
    imgGirlColor->setToolTip(QStringLiteral("Select COM-x (mouse-right)"));

    labProgressPercent = Place(new QLabel(QStringLiteral("0%"), this), "labProgressPercent", PercentPlace.x(),
                               PercentPlace.y(), PercentPlace.width(), PercentPlace.height());
    // Right alignment keeps the percent sign in place while the number grows from one digit to
    // three.
    labProgressPercent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labProgressPercent->setFont(SansSerif(13, true));
    SetPaletteColour(labProgressPercent, QPalette::WindowText, Navy);

    memoNewInfo = Place(CreateStatusLog(this), "memoNewInfo", 28, 216, 517, 200);
    memoNewInfo->setTabChangesFocus(true);
    StatusLogAppend(memoNewInfo, LogHello);

    // Service area: outside the visible part, working storage of the procedures.
    imgBannerBW = StillPicture(this, "imgBannerBW", 636, 4, BannerWidth, BannerHeight, FBannerBW);
    // Same 69 x 171 as imgGirlColor, so the grey picture fits that place unscaled.
    imgGirlBW = StillPicture(this, "imgGirlBW", 644, 0, 69, 171, SkinPicture(GirlBW, Qt::gray));

    Memo1 = Place(new QPlainTextEdit(this), "Memo1", 716, 56, 125, 133);
    Memo1->setTabChangesFocus(true);  // Tab moves on along the tab order, never into the text
    // Repeats by hand the left/top corners used above. Nothing links the two, so moving a button
    // or the girl leaves this text behind.
    Memo1->setPlainText(QStringLiteral("File : 523/23\nStart : 486/74\nExit : 511/123\n\nGirl : 561/171\n"));

    eReciveDatstr =
        Place(new QLineEdit(QStringLiteral("eReciveDatstr"), this), "eReciveDatstr", 668, 216, 169, 21);
    eReciveASCII =
        Place(new QLineEdit(QStringLiteral("eReciveASCII"), this), "eReciveASCII", 668, 236, 169, 21);
    bbStop = Place(new QPushButton(QStringLiteral("bbStop"), this), "bbStop", 764, 256, 75, 25);
    bbCallFormIO =
        Place(new QPushButton(QStringLiteral("bbCallFormIO"), this), "bbCallFormIO", 764, 280, 75, 25);

    // Parked below the visible part: y 500 lies past the 446 pixel height. It is as large as the
    // background, so moved to the corner it would cover the whole skin.
    pRS232Config = Place(new QFrame(this), "pRS232Config", 1, 500, 632, 446);
    pRS232Config->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Without its own fill a child frame lets the form show through.
    pRS232Config->setAutoFillBackground(true);
    // A child of the frame, so its place counts from there: 630 x 444 at 1, 1 leaves a one pixel
    // rim for the frame line.
    imgBackInfo = StillPicture(pRS232Config, "imgBackInfo", 1, 1, 630, 444, QImage());

    cbIdDevice_Tavrin = Place(new QComboBox(this), "cbIdDevice_Tavrin", 724, 196, 113, 21);
    cbIdDevice_Tavrin->setEditable(true);
    cbIdDevice_Tavrin->setInsertPolicy(QComboBox::NoInsert);
    // The list is empty, so this text lives in the edit line alone. It has to follow setEditable,
    // as a box without an edit line ignores setEditText.
    cbIdDevice_Tavrin->setEditText(QStringLiteral("9049"));

    lBaud = Place(new QLabel(QStringLiteral("lPort"), this), "lBaud", 716, 264, 21, 13);
    lPort = Place(new QLabel(QStringLiteral("lPort"), this), "lPort", 716, 280, 21, 13);

    // Same order as BaudRateTable: a list index is a TBaudRate ordinal.
    cbSelectBaud = Place(new QComboBox(this), "cbSelectBaud", 728, 304, 113, 21);
    cbSelectBaud->setEditable(true);
    cbSelectBaud->setInsertPolicy(QComboBox::NoInsert);  // typed text never becomes an item
    for (const auto speed : BaudRateTable)
        cbSelectBaud->addItem(QString::number(speed));
    // Set after the loop, because the first item added to an empty box becomes current and would
    // overwrite the text. The current index stays 0 although the text matches no item.
    cbSelectBaud->setEditText(QStringLiteral("cbSelectBaud"));
    cbSelectBaud->setToolTip(QStringLiteral("Скорость обмена по COM порту"));
    cbSelectBaud->setFont(SansSerif(11, true));

    eFileName_News =
        Place(new QLineEdit(QStringLiteral("eFileName_News"), this), "eFileName_News", 720, 324, 121, 21);
    e_Answer = Place(new QLineEdit(this), "e_Answer", 720, 348, 121, 21);

    // A list index is the port number less one: index 2 is COM3. The box is not editable, so COM1
    // is current from the start.
    cbSelectPort = Place(new QComboBox(this), "cbSelectPort", 692, 372, 148, 21);
    cbSelectPort->addItems(
        {QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"), QStringLiteral("COM4")});
    cbSelectPort->setToolTip(QStringLiteral("Выберите COM порт"));
    cbSelectPort->setFont(SansSerif(11, true));

    imgBannerColor = StillPicture(this, "imgBannerColor", 644, 336, BannerWidth, BannerHeight, FBannerColor);

    // Both roles are set since one box is editable and the other is not, and a style may paint
    // their fields from different roles.
    for (QComboBox *box : {cbSelectBaud, cbSelectPort}) {
        SetPaletteColour(box, QPalette::Base, Silver);
        SetPaletteColour(box, QPalette::Button, Silver);
    }
}

void TFormMain::CreateComponents()
{
    tmButInfo = new QTimer(this);
    tmButInfo->setObjectName(QStringLiteral("tmButInfo"));
    // Sets the interval only; this timer is not started here, unlike the next one.
    tmButInfo->setInterval(ButtonTimerMs);

    // Off between exchanges; it runs once from creation and stops itself.
    TimerWaitRecive = new QTimer(this);
    TimerWaitRecive->setObjectName(QStringLiteral("TimerWaitRecive"));
    // Qt's default coarse timer may be off by about 5 percent of the interval, too loose for an
    // answer timeout.
    TimerWaitRecive->setTimerType(Qt::PreciseTimer);
    TimerWaitRecive->setInterval(AnswerTimeoutMs);
    TimerWaitRecive->start();

    // odGetFileName is made by each File action: a shown file dialog
    // watches its folder, so none exists between choices.
    FLastDirectory = QDir::currentPath();

    // Hands over the addresses of the action members together with their object names, in the same
    // COM1 to COM4 order as cbSelectPort.
    pmSelectPort = PortMenu(this, "pmSelectPort",
                            {{{&ppm_SelectCOM1, "ppm_SelectCOM1"},
                              {&ppm_SelectCOM2, "ppm_SelectCOM2"},
                              {&ppm_SelectCOM3, "ppm_SelectCOM3"},
                              {&ppmSelectCOM4, "ppmSelectCOM4"}}});
}

void TFormMain::SetTabOrder()
{
    // Differs from creation order, which Qt would otherwise follow: cbSelectPort comes before
    // eFileName_News here.
    const QWidget *order[] = {memoNewInfo,  Memo1,          eReciveDatstr,     eReciveASCII,
                              bbStop,       bbCallFormIO,   cbIdDevice_Tavrin, cbSelectBaud,
                              cbSelectPort, eFileName_News, e_Answer};
    // Links neighbours pairwise, front to back: 11 widgets give 10 calls, each putting a widget
    // right behind the one already placed. A widget added to the array joins the chain by itself.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(const_cast<QWidget *>(order[i - 1]), const_cast<QWidget *>(order[i]));
}

/*
 * Builds and adjusts a form's widgets at fixed pixel places: fonts, picture labels, palette
 * colours, captions and the port menu. The picture makers go through Place for name and geometry,
 * and what is created here is handed to the caller's Qt parent. FitFontToWidth and
 * SetAutoSizedCaption meet the same trouble, text wider than its label, in opposite ways: the
 * first shrinks the font, the second widens the label.
 */
#include "app/FormPlacing.h"

#include <QAction>
#include <QActionGroup>
#include <QFontMetrics>
#include <QMenu>
#include <QPixmap>

#include <algorithm>

QFont SansSerif(int pixels, bool bold)
{
    QFont font;
    font.setFamilies(
        {QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void FitFontToWidth(QLabel *label)
{
    QFont font = label->font();
    // Goes down one pixel at a time and stops at 8 even if the text is still too wide. A font
    // sized in points has pixelSize -1 and so keeps its size.
    while (font.pixelSize() > 8 && QFontMetrics(font).horizontalAdvance(label->text()) > label->width())
        font.setPixelSize(font.pixelSize() - 1);
    label->setFont(font);
}

TPictureImage *Picture(QWidget *parent, const char *name, int left, int top, int width, int height,
                       const QImage &picture, bool visible)
{
    auto *image = Place(new TPictureImage(parent), name, left, top, width, height);
    if (!picture.isNull())
        image->setPixmap(QPixmap::fromImage(picture));
    image->setVisible(visible);
    return image;
}

QLabel *StillPicture(QWidget *parent, const char *name, int left, int top, int width, int height,
                     const QImage &picture)
{
    auto *image = Place(new QLabel(parent), name, left, top, width, height);
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (!picture.isNull())
        image->setPixmap(QPixmap::fromImage(picture));
    return image;
}

void SetPaletteColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

void SetAutoSizedCaption(QLabel *label, const QString &caption, const QRect &designed)
{
    label->setText(caption);
    // With a designed x of 100 and width of 50, a text 68 wide gives width 70 and x 80: the right
    // edge stays at 150.
    const int width = std::max(designed.width(), label->fontMetrics().horizontalAdvance(caption) + 2);
    label->setGeometry(designed.x() + designed.width() - width, designed.y(), width, designed.height());
}

QMenu *PortMenu(QWidget *parent, const char *name,
                const std::array<std::pair<QAction **, const char *>, 4> &items)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QString::fromLatin1(name));
    // Each item's tip names the device it opens; the one in use is marked.
    menu->setToolTipsVisible(true);
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    int port = 0;
    // Each new action is written back through the caller's pointer. The order of the array is the
    // order in the menu, and ShowPortMenuState takes an item's position as its port number.
    for (const auto &[action, actionName] : items) {
        *action = menu->addAction(QStringLiteral("COM%1").arg(++port));
        (*action)->setObjectName(QString::fromLatin1(actionName));
        (*action)->setCheckable(true);
        group->addAction(*action);
    }
    return menu;
}

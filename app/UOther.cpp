/*
 * Builds a separate window with a single icon label; Qt::Window keeps it top-level even with a
 * parent, which still owns and deletes it.
 */
#include "app/UOther.h"

#include "app/SkinPictures.h"

#include <QLabel>
#include <QPixmap>

TFormOther *FormOther = nullptr;

TFormOther::TFormOther(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FormOther"));
    setWindowTitle(QStringLiteral(" *"));
    resize(696, 480);
    move(288, 280);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(516, 88, 32, 32);
    Image1->setPixmap(SkinPixmap(Icon));
}

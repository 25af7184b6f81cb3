#include "app/PictureImage.h"

#include <QMouseEvent>

TPictureImage::TPictureImage(QWidget *parent) : QLabel(parent)
{
    setMouseTracking(true);
    // Pictures are drawn from the top-left corner at their own size.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TPictureImage::mouseMoveEvent(QMouseEvent *event)
{
    emit MouseMove();
    event->accept();
}

void TPictureImage::mousePressEvent(QMouseEvent *event)
{
    emit MouseDown(event->button());
    event->accept();
}

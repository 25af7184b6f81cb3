#pragma once
// An image of the skin that reports the mouse: every move over it (mouse
// tracking is on, so no button needs to be held) and every press of any
// button. A picture button is a stack of these.

#include <QLabel>

class TPictureImage : public QLabel {
    Q_OBJECT
public:
    explicit TPictureImage(QWidget *parent = nullptr);

signals:
    void MouseMove();
    void MouseDown(Qt::MouseButton button);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};

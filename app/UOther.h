#pragma once
// The spare window: created at start-up, never shown, no behaviour.

#include <QWidget>

class QLabel;

class TFormOther : public QWidget {
    Q_OBJECT
public:
    explicit TFormOther(QWidget *parent = nullptr);

    QLabel *Image1 = nullptr;  // a 32 x 32 icon
};

extern TFormOther *FormOther;

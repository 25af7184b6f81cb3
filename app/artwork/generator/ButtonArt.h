#pragma once
// The picture buttons: File, Start and Exit are words on a plate, Info an "i"
// emblem. Every button picture is cut from the bare skin at the button's
// place, so it matches the background pixel for pixel around the plate.

#include <QImage>
#include <QRect>
#include <QString>

#include <array>

class QPainter;

enum class TButtonLook { Passive, Highlighted, Pressed };

struct TWordButton {
    QString Word;
    QRect Place;  // client coordinates of the button picture
};

const std::array<TWordButton, 3> &WordButtons();

// The plate a button sits on: raised, or pushed in when pressed.
void PaintPlate(QPainter &painter, const QRect &place, TButtonLook look);

// The grey relief word of a passive button, painted straight onto the skin.
void PaintPassiveWord(QPainter &painter, const TWordButton &button);

// A highlighted or pressed button picture, cut from the bare skin.
QImage DrawWordButton(const QImage &bareSkin, const TWordButton &button, TButtonLook look);

// The Info emblem in one of its three looks, cut from the bare skin.
QImage DrawInfoButton(const QImage &bareSkin, TButtonLook look);

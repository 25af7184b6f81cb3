#pragma once
// The main window's background picture.

#include <QImage>

// The bare skin: gradient and framed panels, no buttons. The button pictures
// are cut from it.
QImage DrawBareSkin();

// The finished background: the bare skin with the passive buttons on it.
QImage DrawBackground(const QImage &bareSkin);

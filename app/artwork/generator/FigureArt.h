#pragma once
// The decorative figure beside the status log: a friendly service robot
// holding the end of a serial cable.

#include <QImage>

// Painted over the bare skin at the figure's place, so it stands on the window.
QImage DrawFigure(const QImage &bareSkin);

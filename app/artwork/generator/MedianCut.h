#pragma once
// A palette that fits one picture: median cut over its pixels. An 8-bit BMP
// from it keeps smooth gradients far better than a fixed colour cube.

#include <QImage>
#include <QList>

QList<QRgb> MedianCutPalette(const QImage &picture, int colourCount);

#pragma once
// The banner of the demo update package: "Firmware 2.0" with an update arrow
// on indigo, clearly not the built-in banner, so the operator sees it replace
// the built-in picture when the package is loaded.

#include <QByteArray>
#include <QImage>

QImage DrawSampleBanner();

// The picture as a complete 8-bit indexed BMP file, as a package carries it.
QByteArray EncodeIndexedBmp(const QImage &picture);

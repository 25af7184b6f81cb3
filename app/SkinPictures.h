#pragma once
// The pictures of the skin, from the artwork resources. A picture that is
// missing from the resources comes as a plain picture of its designed size,
// so the window keeps its geometry and its logic either way.

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

// Makes the artwork resources reachable (they live in a static library).
void InitSkinPictures();

// 32-bit RGB, the format the banner progress paints in.
QImage SkinPicture(const QString &resource, QSize designedSize, const QColor &fallback);

#pragma once
// A look at the whole window from its parts: the background with the
// highlighted File button, the banner and the figure in their places.

#include <QImage>

QImage ComposeWindow(const QImage &background, const QImage &fileHighlighted, const QImage &banner,
                     const QImage &figure, const QImage &info);

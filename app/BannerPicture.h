#pragma once
// The banner's pictures: the package's own, and the strips of the progress
// display that turn it from grey to colour.

#include <QImage>

#include <optional>
#include <string>

// The package's banner as the window shows it, cut to width x height: a
// null image (draws nothing) for a package without one; nullopt when it is
// no valid bitmap, and the banner then keeps its picture.
std::optional<QImage> PackageBannerPicture(const std::string &banner, int width, int height);

// Paints strip number step (from 0) of colour over banner: stripWidth x stripHeight from the top.
void PaintProgressStrip(QImage &banner, const QImage &colour, int step, int stripWidth, int stripHeight);

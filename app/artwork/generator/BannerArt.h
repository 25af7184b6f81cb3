#pragma once
// The built-in colour banner with the product's name.

#include <QImage>

inline constexpr QSize BannerSize{400, 150};

// "KORVANA!" over a device taking in a stream of packets, sky to teal.
QImage DrawColourBanner();

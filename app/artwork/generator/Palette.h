#pragma once
// One palette for every picture, so the skin, the buttons and the banners
// read as one product.

#include <QColor>

namespace palette {

// Window skin: cool light greys.
inline const QColor SkinTop{0xE6, 0xE8, 0xEB};
inline const QColor SkinBottom{0xCF, 0xD3, 0xD8};
inline const QColor BevelLight{0xFB, 0xFC, 0xFD};
inline const QColor BevelDark{0x8E, 0x94, 0x9C};
inline const QColor BevelDeep{0x5E, 0x64, 0x6C};
inline const QColor FrameBand{0xD9, 0xDC, 0xE0};
inline const QColor Well{0x1C, 0x20, 0x26};

// Relief lettering on the skin.
inline const QColor ReliefFace{0xBC, 0xC1, 0xC8};
inline const QColor ReliefShadow{0x6E, 0x75, 0x7E};

// Accents: teal and cyan for light and signal, navy for depth, amber for sparks.
inline const QColor Navy{0x0B, 0x25, 0x45};
inline const QColor Slate{0x1F, 0x2D, 0x3D};
inline const QColor Teal{0x0F, 0x9A, 0x98};
inline const QColor TealDeep{0x08, 0x6A, 0x78};
inline const QColor Cyan{0x3F, 0xD6, 0xF5};
inline const QColor Ice{0xE8, 0xFB, 0xFF};
inline const QColor Sky{0xA8, 0xDD, 0xF7};
inline const QColor Amber{0xFF, 0xA6, 0x2B};
inline const QColor Coral{0xE2, 0x4B, 0x3B};

}  // namespace palette

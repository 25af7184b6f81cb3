#pragma once
// One palette for every picture, so the skin, the buttons and the banners
// read as one product.

#include <QColor>

namespace palette {

// Window skin: cool light greys.
inline const QColor kSkinTop{0xE6, 0xE8, 0xEB};
inline const QColor kSkinBottom{0xCF, 0xD3, 0xD8};
inline const QColor kBevelLight{0xFB, 0xFC, 0xFD};
inline const QColor kBevelDark{0x8E, 0x94, 0x9C};
inline const QColor kBevelDeep{0x5E, 0x64, 0x6C};
inline const QColor kFrameBand{0xD9, 0xDC, 0xE0};
inline const QColor kWell{0x1C, 0x20, 0x26};

// Relief lettering on the skin.
inline const QColor kReliefFace{0xBC, 0xC1, 0xC8};
inline const QColor kReliefShadow{0x6E, 0x75, 0x7E};

// Accents: teal and cyan for light and signal, navy for depth, amber for sparks.
inline const QColor kNavy{0x0B, 0x25, 0x45};
inline const QColor kSlate{0x1F, 0x2D, 0x3D};
inline const QColor kTeal{0x0F, 0x9A, 0x98};
inline const QColor kTealDeep{0x08, 0x6A, 0x78};
inline const QColor kCyan{0x3F, 0xD6, 0xF5};
inline const QColor kIce{0xE8, 0xFB, 0xFF};
inline const QColor kSky{0xA8, 0xDD, 0xF7};
inline const QColor kAmber{0xFF, 0xA6, 0x2B};
inline const QColor kCoral{0xE2, 0x4B, 0x3B};

}  // namespace palette

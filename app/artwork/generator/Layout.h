#pragma once
// Places of the main window's controls in client coordinates: the skin is
// drawn around them, and the button pictures are cut from the same spots.

#include <QRect>

namespace layout {

inline constexpr QSize kWindow{632, 446};
inline constexpr QRect kBanner{28, 28, 400, 150};
inline constexpr QRect kLog{28, 216, 517, 200};
inline constexpr QRect kFile{523, 23, 100, 44};
inline constexpr QRect kStart{486, 74, 138, 40};
inline constexpr QRect kExit{511, 123, 113, 45};
inline constexpr QRect kFigure{561, 171, 69, 171};
inline constexpr QRect kInfo{574, 347, 44, 58};
inline constexpr QRect kVersionLabel{572, 420, 43, 13};
inline constexpr QRect kProgressLabel{504, 176, 22, 16};

inline constexpr QSize kIcon{32, 32};
inline constexpr QSize kTerminalIcon{30, 30};

}  // namespace layout

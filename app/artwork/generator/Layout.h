#pragma once
// Places of the main window's controls in client coordinates: the skin is
// drawn around them, and the button pictures are cut from the same spots.

#include <QRect>

namespace layout {

inline constexpr QSize Window{632, 446};
inline constexpr QRect Banner{28, 28, 400, 150};
inline constexpr QRect Log{28, 216, 517, 200};
inline constexpr QRect File{523, 23, 100, 44};
inline constexpr QRect Start{486, 74, 138, 40};
inline constexpr QRect Exit{511, 123, 113, 45};
inline constexpr QRect Figure{561, 171, 69, 171};
inline constexpr QRect Info{574, 347, 44, 58};
inline constexpr QRect VersionLabel{572, 420, 43, 13};
inline constexpr QRect ProgressLabel{504, 176, 22, 16};

inline constexpr QSize Icon{32, 32};
inline constexpr QSize TerminalIcon{30, 30};

}  // namespace layout

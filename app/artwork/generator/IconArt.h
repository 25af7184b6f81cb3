#pragma once
// Icons with alpha: the program's icon and the terminal window's send and
// receive marks (navy out, red in, like the texts of its edits).

#include <QImage>

QImage DrawProgramIcon(int size = 32);  // size x size; the window's is 32 x 32

// The sizes of the program's icon that the desktop gets, each drawn anew.
inline constexpr int DesktopIconSizes[] = {16, 32, 48, 64, 128, 256};
QImage DrawSendIcon();     // 30 x 30
QImage DrawReceiveIcon();  // 30 x 30

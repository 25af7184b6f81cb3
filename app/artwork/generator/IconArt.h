#pragma once
// Icons with alpha: the program's icon and the terminal window's send and
// receive marks (navy out, red in, like the texts of its edits).

#include <QImage>

QImage DrawProgramIcon();  // 32 x 32
QImage DrawSendIcon();     // 30 x 30
QImage DrawReceiveIcon();  // 30 x 30

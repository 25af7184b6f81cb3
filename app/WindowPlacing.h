#pragma once
// Every window of the program lies whole on the screen: one whose designed
// place would cut it off (a high scale on a small screen) moves just enough
// to stay inside the screen's available area, frame included. A window that
// fits keeps its place exactly.

#include <QPoint>
#include <QRect>

// Where a frame goes to lie inside area: moved left and up by what sticks out
// on the right and below, then right and down by what sticks out on the left
// and above (a frame larger than the area keeps its top left corner inside).
QPoint FrameInside(const QRect &frame, const QRect &area);

// Watches every window of the application from now on, each time it shows
// and once more at its first paint after, when a window manager has put its
// frame around it. Needs the application.
void KeepWindowsOnScreen();

#include "app/WindowPlacing.h"

#include <gtest/gtest.h>

namespace {

struct TFitCase {
    const char *Name;
    QRect Frame;
    QPoint Expected;
};

// The area is 1280 x 1024 below a 24-pixel panel.
const QRect Area(0, 24, 1280, 1000);

TEST(FrameInside, MovesJustEnoughAndOnlyWhenCutOff)
{
    const TFitCase cases[] = {
        {"fits: stays exactly", QRect(30, 166, 632, 446), QPoint(30, 166)},
        {"touches the edges: stays", QRect(0, 24, 1280, 1000), QPoint(0, 24)},
        {"below the bottom: up by the overhang", QRect(60, 332, 1264, 892), QPoint(16, 132)},
        {"right of the screen: left by the overhang", QRect(900, 100, 400, 300), QPoint(880, 100)},
        {"under the panel: down onto the area", QRect(30, 10, 632, 446), QPoint(30, 24)},
        {"left of the screen: right onto it", QRect(-50, 100, 632, 446), QPoint(0, 100)},
        {"larger than the area: its top left inside", QRect(10, 40, 1400, 1100), QPoint(0, 24)},
    };
    for (const TFitCase &fit : cases)
        EXPECT_EQ(FrameInside(fit.Frame, Area), fit.Expected) << fit.Name;
}

}  // namespace

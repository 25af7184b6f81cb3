#include "tests/support/PrivateHome.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

// GUI suites run without a display; the platform must be chosen before the
// QApplication exists, and ctest's ENVIRONMENT does not reach test discovery.
int main(int argc, char **argv)
{
    // Before the QApplication, which reads the folders once.
    UsePrivateHome();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

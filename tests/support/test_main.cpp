#include "tests/support/PrivateHome.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    const TPrivateHome home;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

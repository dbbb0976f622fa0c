#include "IsolatedHome.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Before anything of the framework starts, so no test can read or write the
    // real user's files.
    const IsolatedHome home;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

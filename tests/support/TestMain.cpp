// Shared main() of every test program: tests may only ever talk to loopback addresses.
#include <gtest/gtest.h>
#include <cstdlib>

int main(int argc, char** argv) {
    ::setenv("ZARNSAMPLE_LOOPBACK_ONLY", "1", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

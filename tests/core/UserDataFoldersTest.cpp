#include <gtest/gtest.h>

#include "core/UserDataFolders.h"
#include "support/ScopedEnv.h"

namespace zs {
namespace {

using test::ScopedEnv;

TEST(UserDataFolders, FollowTheXdgFoldersWithHomeDefaults) {
    ScopedEnv home("HOME", "/home/tester");
    {
        ScopedEnv data("XDG_DATA_HOME", "/data/x");
        ScopedEnv config("XDG_CONFIG_HOME", "/conf/");
        EXPECT_EQ(OthersFolderPath(), "/data/x/Korvane SW/TS_1k-2k/Others/");
        EXPECT_EQ(UserConfigFolder(), "/conf/");
    }
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    ScopedEnv config("XDG_CONFIG_HOME", "relative/is/ignored");
    EXPECT_EQ(UserDataRoot(), "/home/tester/.local/share/Korvane SW/TS_1k-2k/");
    EXPECT_EQ(UserConfigFolder(), "/home/tester/.config/");
    EXPECT_FALSE(RunningProgramPath().empty());
}

}  // namespace
}  // namespace zs

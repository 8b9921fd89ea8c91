#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "core/UserDataFolders.h"

namespace zs {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : FName(name) {
        if (const char* old = std::getenv(name)) FOld = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (FOld)
            ::setenv(FName, FOld->c_str(), 1);
        else
            ::unsetenv(FName);
    }

private:
    const char* FName;
    std::optional<std::string> FOld;
};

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

#include <gtest/gtest.h>

#include <filesystem>

#include "core/UserDataFolders.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace zs {
namespace {

using test::ScopedEnv;
using test::TempDir;
namespace fs = std::filesystem;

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

// The program folder follows from the executable's path alone, so an installed copy and a build tree
// each find their own files.
TEST(UserDataFolders, TheProgramFolderIsFoundFromTheExecutable) {
    TempDir dir;
    const std::string d = dir.Path();
    for (const char* f :
         {"/usr/share/zarnsample", "/build/share/zarnsample", "/both/share/zarnsample", "/both/bin/share/zarnsample"})
        fs::create_directories(d + f);
    struct Case {
        const char* exe;
        const char* folder;
    };
    for (const Case& c :
         {Case{"/usr/bin/zarnsample", "/usr/share/zarnsample/"}, Case{"/build/zarnsample", "/build/share/zarnsample/"},
          Case{"/build/tests/test_core", "/build/share/zarnsample/"},
          Case{"/both/bin/zarnsample", "/both/bin/share/zarnsample/"},
          // Not there at all: where an install would put it.
          Case{"/none/bin/zarnsample", "/none/share/zarnsample/"}})
        EXPECT_EQ(ProgramResourcesFolder(d + c.exe), d + c.folder) << c.exe;

    // This test's own build tree leads to the shipped files, and the slot that lies among them is shipped
    // too, so creating the slots never writes into the program folder.
    const std::string own = ProgramResourcesFolder();
    EXPECT_EQ(own.back(), '/');
    EXPECT_TRUE(fs::is_directory(own + "Help")) << own;
    const std::string masks = MakeUserDataFolders(d + "/data")[StandardMasksFolder];
    EXPECT_EQ(masks, own + "Masks/Standard/");
    EXPECT_TRUE(fs::is_regular_file(masks + "StandardMasks.ini")) << masks;
}

}  // namespace
}  // namespace zs

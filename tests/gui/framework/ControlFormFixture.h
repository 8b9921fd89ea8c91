#pragma once
// A program state with every setting registered as start-up registers it, on fresh user folders, for
// widget tests that bind controls to real settings ("Ch1:Scale", "Trig:Analog:Source", ...). Any binding
// fault logged while the fixture lives fails the test.
#include <gtest/gtest.h>

#include <memory>

#include "program/ProgramState.h"
#include "program/StartUp.h"
#include "support/BindingFaults.h"
#include "support/FakeDialogs.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace zs::test {

class ControlFormFixture : public ::testing::Test {
protected:
    ControlFormFixture() {
        st->Env().Dialogs = &dialogs;
        InstallModuleHooks(*st);
        RegisterAllSettings(*st);
        const std::vector<std::string> registration = faults.Take();
        EXPECT_TRUE(registration.empty()) << "registration reports " << registration.front();
    }

    TempDir dir;
    ScopedEnv data{"XDG_DATA_HOME", (dir.Path() + "/data").c_str()};
    ScopedEnv config{"XDG_CONFIG_HOME", (dir.Path() + "/config").c_str()};
    ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.Path().c_str()};
    FakeDialogs dialogs;
    std::unique_ptr<TProgramState> st = std::make_unique<TProgramState>();
    TNoBindingFaults faults{st->BindingLog()};
};

}  // namespace zs::test

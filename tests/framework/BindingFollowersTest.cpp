// The road by which controls whose setting other settings choose rebind: a follower sees the chooser's
// value as it is once the change has ended, whatever road the change came by, and a change made inside
// another change's reaction, or a whole setup, runs the followers once.
#include "support/SettingsFixture.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zs::test {
namespace {

class BindingFollowersTest : public SettingsFixture {
protected:
    BindingFollowersTest() {
        // The chooser's reaction changes a second setting, as a change procedure does.
        style = root().AddRadioSwCommand(
            "Style",
            {.AfterChange = [this](TAppleHandler*) { derived->ChangeValueFromProgram(style->GetValueForProgram()); },
             .ItemMnemonics = "Edge,Divider,IntClock"});
        derived = root().AddRadioSwCommand("Derived", {.ItemMnemonics = "Edge,Divider,IntClock"});
        id = env().BindingFollowers.Add([this] {
            seen.push_back(std::to_string(style->GetValueForProgram()) + std::to_string(derived->GetValueForProgram()));
        });
    }
    ~BindingFollowersTest() override { env().BindingFollowers.Remove(id); }

    TRadioSwApplHandler* style = nullptr;
    TRadioSwApplHandler* derived = nullptr;
    TBindingFollowers::TId id = 0;
    std::vector<std::string> seen;  // the values a follower saw, one entry a run
};

TEST_F(BindingFollowersTest, EveryRoadRunsTheFollowersOnceTheReactionHasEnded) {
    const std::vector<std::pair<std::string, std::function<void()>>> roads = {
        {"a control", [this] { style->SwitchValueFromSwitcher(2); }},
        {"a client", [this] { exec("Style Divider"); }},
        {"undo", [this] { undo().ReplayUndoOrRedo(false, false); }},
        {"redo", [this] { undo().ReplayUndoOrRedo(true, false); }},
        {"program code", [this] { style->ChangeValueFromProgram(0); }},
        {"a setup",
         [this] {
             root().ExecuteSetupsStringList({"Style IntClock", "Derived Edge", "Derived IntClock"});
         }},
    };
    const std::vector<std::string> expected = {"22", "11", "22", "11", "00", "22"};
    for (size_t i = 0; i < roads.size(); ++i) {
        seen.clear();
        undo().StartPutting();
        roads[i].second();
        // One run, after the chooser's own reaction: both values as they ended.
        EXPECT_EQ(seen, std::vector<std::string>{expected[i]}) << roads[i].first;
    }
}

TEST_F(BindingFollowersTest, ADisabledOrHiddenChooserRunsThemAndAnUnchangedValueDoesNot) {
    style->ChangeValueFromProgram(style->GetValueForProgram());
    EXPECT_TRUE(seen.empty());
    style->SetDisabled(true);
    style->SetInvisible(true);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(BindingFollowersTest, AFollowerThatChangesASettingGetsOneMoreRoundAndMayRemoveItself) {
    int runs = 0;
    TBindingFollowers::TId self = 0;
    self = env().BindingFollowers.Add([&] {
        ++runs;
        // Rebinding that sets a setting in turn (once), then leaves.
        if (derived->GetValueForProgram() == 2) derived->ChangeValueFromProgram(1);
        if (runs == 2) env().BindingFollowers.Remove(self);
    });
    exec("Style IntClock");
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(seen.back(), "21") << "the other follower saw the value the first one set";
    exec("Style Edge");
    EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace zs::test

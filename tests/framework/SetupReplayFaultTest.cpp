/*
 * Replays a list of setup lines that holds an unknown command and a line that raises, first with a
 * fault handler, which gets the index and text of each bad line while the replay goes on, and then
 * without one.
 */
#include <gtest/gtest.h>

#include "common/Assert.h"
#include "support/SettingsFixture.h"

namespace zs {
namespace {

class SetupReplayFaultTest : public test::SettingsFixture {};

TEST_F(SetupReplayFaultTest, WithAFaultHandlerBadLinesAreSkippedOnce) {
    auto* a = root().AddOnOffCommand("Grp:A", false, nullptr, nullptr);
    auto* b = root().AddOnOffCommand("Grp:B", false, nullptr, nullptr);
    std::vector<std::string> faults;
    const std::vector<std::string> lines{"Grp:A ON", "Nope 1", ";", "Grp:B ON"};  // ";" raises
    root().ExecuteSetupsStringList(lines, [&](size_t i, const std::string& line, const std::string&) {
        faults.push_back(std::to_string(i) + ":" + line);
    });
    EXPECT_TRUE(a->GetValueForProgram());
    EXPECT_TRUE(b->GetValueForProgram());
    EXPECT_EQ(faults, (std::vector<std::string>{"1:Nope 1", "2:;"}));
    EXPECT_EQ(env().RestoreFlag, 0);

    // Without one the replay still stops at the first line that raises.
    b->ChangeValueFromProgram(false);
    try {
        root().ExecuteSetupsStringList(lines);
        ADD_FAILURE();
    } catch (const EAssertionFailed& e) {
        // "Nope 1" at index 1 is refused without raising and does not stop the replay; ";" at
        // index 2 does, so "Grp:B ON" is not reached.
        EXPECT_EQ(std::string(e.what()), "Punkt: 2; Command: ;");
    }
    EXPECT_FALSE(b->GetValueForProgram());
}

}  // namespace
}  // namespace zs

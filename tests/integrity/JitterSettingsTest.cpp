// The "Jitter:" settings on the started demo program: switching the analysis on needs a pattern trigger,
// the parameter list follows the checks in order, the level settings enable each other, and "Jitter:Res"
// answers bad arguments with its texts.
#include <gtest/gtest.h>

#include <string>

#include "framework/EditApplHandler.h"
#include "integrity/JitterUnit.h"
#include "program/StartedProgram.h"
#include "support/FakeDialogs.h"

namespace zs {
namespace {

// The pointer cast yields a usable reference only while the started program has FakeDialogs
// installed as its dialogs.
test::FakeDialogs& Dialogs(TProgramState& st) { return *dynamic_cast<test::FakeDialogs*>(st.Env().Dialogs); }

TEST(JitterSettingsTest, SwitchingOnWithoutAPatternTriggerShowsTheMessageAndStaysOff) {
    WithStartedProgram([](TProgramState& st) {
        TRootTreeSpider& root = st.Root();
        // With headers off a reply is the bare value, so the query below can be compared with
        // "OFF" alone.
        root.Exec("Header OFF");
        root.Exec("Jitter:JitterOn ON");
        EXPECT_EQ(root.Exec("Jitter:JitterOn?"), "OFF");
        // A refused switch must not leave an engine behind, even though the setting reads OFF.
        EXPECT_FALSE(st.Integrity.Jitter.Engine);
        // This has to stop the test, because back() on an empty vector is undefined.
        ASSERT_FALSE(Dialogs(st).messages.empty());
        EXPECT_EQ(Dialogs(st).messages.back(), st.Framework.Env.Text("ToMkJitterMeas"));
    });
}

TEST(JitterSettingsTest, TheListKeepsTheOrderOfTheChecks) {
    WithStartedProgram([](TProgramState& st) {
        TRootTreeSpider& root = st.Root();
        root.Exec("Header OFF");
        root.Exec("Jitter:JParam InterSymbol");
        // DataDepend goes in the middle so that excluding it later shows both neighbours keeping
        // their order.
        root.Exec("Jitter:JParam INCLUDE DataDepend");
        root.Exec("Jitter:JParam INCLUDE Random");
        // A reference to the live list, so the EXCLUDE below shows through it without fetching it
        // again.
        const auto& list = st.Integrity.Jitter.Params;
        ASSERT_EQ(list.size(), 3u);
        EXPECT_EQ(list[0].JtrParams, JtrInterSymbol);
        EXPECT_EQ(list[1].JtrParams, JtrDataDepend);
        EXPECT_EQ(list[2].JtrParams, JtrRandom);
        root.Exec("Jitter:JParam EXCLUDE DataDepend");
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].JtrParams, JtrInterSymbol);
        EXPECT_EQ(list[1].JtrParams, JtrRandom);
        EXPECT_EQ(list[1].ParamName, st.Framework.Env.Text("RandomJrms"));
        // The first four items are not offered.
        root.Exec("Jitter:JParam INCLUDE Total");
        // The refused item leaves the two earlier entries in place: a size of 3 would mean Total
        // was taken.
        EXPECT_EQ(list.size(), 2u);
    });
}

TEST(JitterSettingsTest, TheSamplingLevelEnablesItsOwnEdit) {
    // Perc and Cust tell which edit must be enabled once Item is chosen; Average expects neither.
    struct TCase {
        const char* Item;
        bool Perc, Cust;
    };
    for (const TCase& c :
         {TCase{"AmplPerc", true, false}, TCase{"Level", false, true}, TCase{"Average", false, false}}) {
        // Each case starts its own program, so an edit enabled by the previous case cannot carry
        // over.
        WithStartedProgram([&](TProgramState& st) {
            TRootTreeSpider& root = st.Root();
            root.Exec(std::string("Jitter:SmplLvl ") + c.Item);
            const TJitterHandlers& h = st.Integrity.Jitter.H;
            EXPECT_EQ(!h.PercAmpl->Disabled(), c.Perc) << c.Item;
            EXPECT_EQ(!h.CustLevel->Disabled(), c.Cust) << c.Item;
        });
    }
}

TEST(JitterSettingsTest, TheRemoteReplyAnswersWithItsTexts) {
    WithStartedProgram([](TProgramState& st) {
        TRootTreeSpider& root = st.Root();
        root.Exec("Header OFF");
        EXPECT_EQ(root.Exec("Jitter:Res? STATE"), "OFF");
        EXPECT_EQ(root.Exec("Jitter:Res? Nonsense"), "INVALID PARAMETER");
        // An empty item after the blank gets the same refusal as an unknown name.
        EXPECT_EQ(root.Exec("Jitter:Res? "), "INVALID PARAMETER");
        // Nothing measured yet: no number, least of all a stand-in.
        for (const char* item : {"Total", "PeriodSs", "PeriodRms", "Determin", "Random"})
            EXPECT_EQ(root.Exec(std::string("Jitter:Res? ") + item), "  Undefined") << item;
        root.Exec("Jitter:JParam Random");
        // Only the name and its two trailing blanks are searched for, which leaves the rest of the
        // reply free.
        EXPECT_NE(root.Exec("Jitter:Res? LIST").find(st.Framework.Env.Text("RandomJrms") + "  "), std::string::npos);
    });
}

}  // namespace
}  // namespace zs

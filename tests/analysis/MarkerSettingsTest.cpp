// The "Mark:" settings over a known Ch1 record: positions in the source's units, paired motion, the
// effective type on the database, the enable rules and the remote answers.
#include <gtest/gtest.h>

#include <stdexcept>

#include "analysis/AnalysisCommands.h"
#include "analysis/Markers.h"
#include "core/LanguageTexts.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "histogram/HistFixture.h"
#include "signal/SignalState.h"

namespace zs {
namespace {

using test::FillSource;

// Drives the marker settings through remote commands and checks both the answers and the values
// the handlers hold. The constructor creates the commands, turns the answer header off so that
// answers come back bare, and fills Ch1 with a ramp of 1 mV per point. Handlers store a position
// as a fraction of the screen, 0 to 1, while commands use the source's units; xpos takes the
// marker number from 1 and reads the zero-based array. gtest builds a new fixture for each test,
// so settings do not carry over from one to the next.
class MarkerSettings : public test::SettingsFixture {
protected:
    MarkerSettings() {
        FillEnglishResourceStrings_or_LoadResourceStringsFromLangIniFile(state);
        env().LanguageText = [this](const std::string& key) { return state.Core.Language.Strings.GetS(key); };
        CreateMarkerCommands(state);
        InstallMarkerUnit(state);
        headerOff();
        // 200 points of 1 ps: the screen spans 0..200 ps, 0.1 V per division around 0 V.
        FillSource(state.Signal.YT(Ch1), 200, [](int i) { return i * 0.001; });
    }
    TMarkerHandlers& h() { return state.Analysis.Markers.H; }
    double xpos(int n) { return h().XPos[static_cast<size_t>(n - 1)]->GetValueForProgram(); }
};

TEST_F(MarkerSettings, PositionsAreSetAndAnsweredInTheSourcesUnits) {
    // The starting position: a quarter of the 200 ps screen, hence 50 ps.
    EXPECT_DOUBLE_EQ(xpos(1), 0.25);
    EXPECT_EQ(exec("Mark:M1:XPos?"), "50 ps");
    exec("Mark:M1:XPos 150ps");
    EXPECT_NEAR(xpos(1), 0.75, 1e-9);
    // Beyond the screen: the right edge.
    exec("Mark:M1:XPos 1ns");
    EXPECT_DOUBLE_EQ(xpos(1), 1.0);
    // The value at a quarter of the height: two divisions below the middle.
    EXPECT_EQ(exec("Mark:M2:YPos?"), "200 mV");
    exec("Mark:M2:YPos -100mV");
    // The screen is eight divisions or 0.8 V high with 0 V at 0.5, so -100 mV gives 0.5 - 0.1 /
    // 0.8 = 0.375.
    EXPECT_NEAR(h().YPos[1]->GetValueForProgram(), 0.375, 1e-9);
}

TEST_F(MarkerSettings, PairedMotionKeepsTheDistanceAndMovingM2ChangesIt) {
    exec("Mark:Motion Paired");
    exec("Mark:M1:XPos 70ps");  // 0.25 -> 0.35
    // The markers start at 0.25 and 0.75, so the distance to keep is 0.5.
    EXPECT_NEAR(xpos(2), 0.85, 1e-9);
    exec("Mark:M2:XPos 180ps");  // the distance is now 0.55
    // Moving M2 to 0.9 leaves M1 in place and stores the new distance, which the next move of M1
    // uses: 0.3 + 0.55 = 0.85.
    EXPECT_NEAR(xpos(1), 0.35, 1e-9);
    exec("Mark:M1:XPos 60ps");
    EXPECT_NEAR(xpos(2), 0.85, 1e-9);
    // Program code moving M1 is no user's move: M2 stays and the distance follows.
    h().XPos[0]->ChangeValueFromProgram(0.1);
    EXPECT_NEAR(xpos(2), 0.85, 1e-9);
    exec("Mark:Motion Independ");
    exec("Mark:M1:XPos 40ps");
    EXPECT_NEAR(xpos(2), 0.85, 1e-9);
}

TEST_F(MarkerSettings, ADragOnTheScreenCountsAsTheUsersMove) {
    exec("Mark:Motion Paired");
    // ChangeValueFromProgram alone would leave M2 where it is; this flag makes the same call count
    // as a user's move.
    state.Display.Pages.MarkerServices.DragInProgress = true;
    h().XPos[0]->ChangeValueFromProgram(0.35);
    EXPECT_NEAR(xpos(2), 0.85, 1e-9);
    EXPECT_FALSE(state.Display.Pages.MarkerServices.DragInProgress) << "the flag serves one change";
}

TEST_F(MarkerSettings, XYOnTheDatabaseIsAnXMarkerForThatMarkerOnly) {
    exec("Mark:Type XY");
    exec("Mark:M1:Source DB");
    // The database turns XY into X, but the type is worked out per marker, so M2 on its own source
    // keeps both axes.
    EXPECT_EQ(EffectiveMarkerType(state, 1), mtX);
    EXPECT_EQ(EffectiveMarkerType(state, 2), mtXY);
    EXPECT_EQ(GetMarkerSource(state, 1), snDB);
    // Marker numbers run from 1 to 2; the numbers just outside throw instead of indexing past the
    // arrays.
    EXPECT_THROW(GetMarkerSource(state, 3), std::out_of_range);
    EXPECT_THROW(UpdateMarkerReadout(state, 0), std::out_of_range);
}

TEST_F(MarkerSettings, RemoteAnswersOfTheResultQuery) {
    EXPECT_EQ(exec("Mark:Result?"), "Markers OFF");
    exec("Header ON");
    EXPECT_NE(exec("Mark:Result? dm").find(":DM  Markers OFF"), std::string::npos);
    exec("Header OFF");
    exec("Mark:Type MX");
    EXPECT_EQ(exec("Mark:Result? REF"), "Reference OFF");
    EXPECT_EQ(exec("Mark:Result? M3"), "Argument Error");
    EXPECT_EQ(exec("Mark:Result?"), "XM1 = 50 ps");
    EXPECT_EQ(exec("Mark:Result? M1"), exec("Mark:Result?")) << "an empty argument answers for M1";
    exec("Mark:Type XY");
    // Brings the readout up to date with the record, so that the YM1 value below can be checked.
    UpdateMarkersAfterAcquisition(state);
    // Point 50 holds 0.05 V.
    EXPECT_EQ(exec("Mark:Result? M1"), "XM1 = 50 ps; YM1 = 50 mV");
    ClearMarkerReadout(state);
    // Clearing removes the values but not the type, so the labels of an XY marker remain.
    EXPECT_EQ(exec("Mark:Result? M2"), "XM2 = Undefined; YM2 = Undefined");
}

TEST_F(MarkerSettings, TheYValueQuery) {
    exec("Mark:Type MX");
    EXPECT_EQ(exec("Mark:M1:YVal?"), " 0 V");
    exec("Mark:Type MY");
    // For MY the answer is the marker's own level: (0.25 - 0.5) * 0.8 V.
    EXPECT_EQ(exec("Mark:M1:YVal?"), "-200 mV");
    exec("Mark:Type XY");
    // For XY it is the waveform's value under the marker: M2 at 0.75 is 150 ps, point 150, 0.15 V.
    EXPECT_EQ(exec("Mark:M2:YVal?"), "150 mV");
    exec("Header ON");
    EXPECT_EQ(exec("Mark:M2:YVal?"), "MARK:M2:YVAL 150 mV");
}

TEST_F(MarkerSettings, ControlsAreEnabledByTheTypeAndTheReference) {
    // The casts give the braced list one element type, without which the loop would not compile.
    for (TAppleHandler* x : {static_cast<TAppleHandler*>(h().Source[0]), static_cast<TAppleHandler*>(h().Motion),
                             static_cast<TAppleHandler*>(h().SetRef), static_cast<TAppleHandler*>(h().XPos[0])})
        EXPECT_TRUE(x->Disabled());
    exec("Mark:Type MX");
    EXPECT_FALSE(h().Source[0]->Disabled());
    EXPECT_FALSE(h().Motion->Disabled());
    // SetRef needs Refer as well as a marker type; turning the markers on is not enough.
    EXPECT_TRUE(h().SetRef->Disabled());
    exec("Mark:Refer ON");
    EXPECT_FALSE(h().SetRef->Disabled());
    EXPECT_EQ(MarkerPositionMnemonics(state)[1], "M2:XPos");
    exec("Mark:Type MY");
    EXPECT_EQ(MarkerPositionMnemonics(state)[0], "M1:YPos");
    exec("Mark:Type XY");
    // With both axes active, the horizontal position is the one named.
    EXPECT_EQ(MarkerPositionMnemonics(state)[0], "M1:XPos");
}

}  // namespace
}  // namespace zs

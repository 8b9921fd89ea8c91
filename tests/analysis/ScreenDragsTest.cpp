// Screen gestures applied to the settings: trace drags move offset, position and the trigger point by the
// shifts the screen measured; a box zoom divides the scales by the box's zoom factor, centres the box and
// never takes a scale below its floor or below its setting's minimum.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "analysis/ScreenDrags.h"
#include "core/MainCommands.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "instrument/SendersFixture.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/SignalObj.h"
#include "signal/SignalState.h"
#include "signal/TimeBaser.h"
#include "support/FakeDialogs.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace zs::test {
namespace {

// Each test gets its own program state with the settings registered. The tests write settings as
// commands, call the drag function directly and read the results back through the handlers.
class ScreenDragsTest : public ::testing::Test {
protected:
    ScreenDragsTest() {
        st->Env().Dialogs = &dialogs;
        InstallModuleHooks(*st);
        RegisterAllSettings(*st);
        st->Undo().SetEnabled(true);
        Exec("Header OFF");
    }
    std::string Exec(const std::string& line) { return st->Root().Exec(line, false); }
    // Reads the number from the setting's handler, so no text with units has to be parsed. An
    // unknown path or a handler of another kind fails the expectation and gives 0, and the test
    // runs on without touching a null pointer.
    double Num(const std::string& path) {
        auto* h = dynamic_cast<TDoubleEditApplHandler*>(st->Root().FindHandlerOfFullMnemonic(path));
        EXPECT_NE(h, nullptr) << path;
        return h ? h->GetValueForProgram() : 0;
    }
    // The failure result is -1 because 0 and 1 are values the tests expect.
    int Radio(const std::string& path) {
        auto* h = dynamic_cast<TRadioSwApplHandler*>(st->Root().FindHandlerOfFullMnemonic(path));
        EXPECT_NE(h, nullptr) << path;
        return h ? h->GetValueForProgram() : -1;
    }
    // Makes channel index 0 report the given vertical unit and the other channels 0. The lambda
    // holds its own copy of the unit because it is called after this function has returned.
    void UseTdrUnit(int unit) {
        st->Signal.AcqHooks->Tdr.GetTdrVertScaleOfChannel = [unit](int ch) { return ch == 0 ? unit : 0; };
    }

    // The order of these members matters. The directory and the environment variables must exist
    // before the program state is built, and destruction runs backwards: the state goes first,
    // then the dialogs it points to, then the variables and the directory.
    TempDir dir;
    ScopedEnv data{"XDG_DATA_HOME", (dir.Path() + "/data").c_str()};
    ScopedEnv config{"XDG_CONFIG_HOME", (dir.Path() + "/config").c_str()};
    ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.Path().c_str()};
    FakeDialogs dialogs;
    std::unique_ptr<TProgramState> st = std::make_unique<TProgramState>();
};

// The two settings move in opposite senses: the offset changes by -8 x dv x scale, the position by
// +8 x dv. With dv -0.5 at 0.05 V the offset becomes +0.2 V; with dv -0.125 the position becomes
// -1 division.
TEST_F(ScreenDragsTest, AVerticalTraceDragMovesTheOffsetOrThePosition) {
    struct Case {
        bool byOffset;
        double scale, dv, offset, position;
    } cases[] = {
        {true, 0.1, 0.25, -0.2, 0},  // 0.25 x 8 divisions x 0.1 V lower
        {true, 0.05, -0.5, 0.2, 0},  // half a screen up at 50 mV
        {false, 0.1, 0.25, 0, 2},    // the position moves by 8 dv divisions
        {false, 0.1, -0.125, 0, -1},
    };
    for (const Case& c : cases) {
        // A drag adds to the present values and the cases share one state, so both settings go
        // back to zero first.
        Exec("Ch1:Offset 0;Position 0;Scale " + std::to_string(c.scale));
        ApplySignalDragShift(*st, Ch1, c.byOffset, c.dv, 0);
        EXPECT_NEAR(Num("Ch1:Offset"), c.offset, 1e-9) << c.dv;
        EXPECT_NEAR(Num("Ch1:Position"), c.position, 1e-9) << c.dv;
        EXPECT_DOUBLE_EQ(Num("TB:TrigPos"), 50) << "a vertical drag leaves the trigger point";
    }
    // Without the flag the channel's own choice decides.
    Exec("Ch1:Offset 0;Scale 0.1");
    // The value 1 selects the offset. The call below has no flag argument and must read this
    // choice.
    st->Signal.Channels.H[0].OfsPos->ChangeValueFromProgram(1);
    ApplySignalDragShift(*st, Ch1, 0.25, 0);
    EXPECT_NEAR(Num("Ch1:Offset"), -0.2, 1e-9);
}

// The horizontal shift is a fraction of the screen width: 0.1 takes the trigger point from 50 % to
// 60 %. The delay is the time from the trigger to the screen centre, here minus one division.
TEST_F(ScreenDragsTest, ASidewaysTraceDragMovesTheTriggerPointAndTheDelayFollows) {
    const double T = GetTimeScaleValue(*st);
    ApplySignalDragShift(*st, Ch1, true, 0, 0.1);
    EXPECT_NEAR(Num("TB:TrigPos"), 60, 1e-6);
    EXPECT_EQ(Radio("NOGPIB:TbTrPosDel"), 0);
    EXPECT_NEAR(Num("TB:Delay"), -(0.6 - 0.5) * 10 * T, T * 1e-6);
    // Past the left edge: the trigger point is left of the screen, which needs the delay mode.
    ApplySignalDragShift(*st, Ch1, true, 0, -0.7);
    EXPECT_NEAR(Num("TB:TrigPos"), -10, 1e-6);
    EXPECT_EQ(Radio("NOGPIB:TbTrPosDel"), 1);
    EXPECT_NEAR(Num("TB:Delay"), 0.6 * 10 * T, T * 1e-6);
}

TEST_F(ScreenDragsTest, ADragOfNothingAddsNoUndoStepAndOneDragIsOneStep) {
    Exec("Ch1:Scale 0.1");
    // Taken after the scale command, so that a step added by that command is not counted as the
    // drag's.
    const int before = st->Undo().Age();
    ApplySignalDragShift(*st, Ch1, true, 0, 0);
    EXPECT_EQ(st->Undo().Age(), before);
    ApplySignalDragShift(*st, Ch1, true, 0.25, 0.1);
    EXPECT_EQ(st->Undo().Age(), before + 1);
    st->Root().Exec("*Undo", false);
    EXPECT_NEAR(Num("Ch1:Offset"), 0, 1e-9) << "one undo takes the whole drag back";
    EXPECT_NEAR(Num("TB:TrigPos"), 50, 1e-6);
}

// The flag asks for the offset, yet the position moves: 0.125 x 8 = 1 division for the function,
// and 0.5 - 0.25 x 8 = -1.5 for the memory.
TEST_F(ScreenDragsTest, FunctionsAndMemoriesMoveByTheirViewsPosition) {
    ApplySignalDragShift(*st, snF1, true, 0.125, 0);
    EXPECT_NEAR(Num("F1:VoltPosit"), 1, 1e-9);
    TSignalObj& m1 = st->Signal.YT(snM1);
    m1.SetVerticalPosition(0.5);
    ApplySignalDragShift(*st, snM1, true, -0.25, 0.3);
    EXPECT_NEAR(m1.VerticalPosition(), -1.5, 1e-9);
    EXPECT_DOUBLE_EQ(Num("TB:TrigPos"), 50) << "a memory's drag moves nothing else";
}

TEST_F(ScreenDragsTest, AStoppedAcquisitionTakesOneSingleAcquisitionAfterADrag) {
    SetRunControlState(*st, rcsStop);
    ApplySignalDragShift(*st, Ch1, true, 0.1, 0);
    EXPECT_EQ(GetRunControlState(*st), rcsSingle);
}

TEST_F(ScreenDragsTest, ABoxZoomDividesTheVoltScaleAndCentresTheBox) {
    struct Case {
        double scale, offset, position, height, bottom;
    } cases[] = {
        {0.1, 0, 0, 0.25, 0.5},      // zoom 4, centre one division up
        {0.1, 0.05, 1, 0.25, 0.25},  // centre -1 division, position folded into the offset
        {0.2, 0, 0, 0.5, 0.1},       // zoom 2
        {0.1, 0, 0, 0.01, 0.495},    // zoom 50: 2 mV would be below the floor of 10 mV
        {0.25, 0, 0, 0.02, 0.3},     // 0.02 still counts as a thin box: zoom 50
    };
    for (const Case& c : cases) {
        Exec("Ch1:Scale " + std::to_string(c.scale) + ";Offset " + std::to_string(c.offset) + ";Position " +
             std::to_string(c.position));
        // The zoom is the reciprocal of the box height, held at 50 for thin boxes: a height of
        // 0.01 would otherwise give 100.
        const double m = c.height <= 0.02 ? 50 : 1 / c.height;
        // The box centre in divisions from the middle of the screen. Height 0.25 from bottom 0.25
        // gives (0.125 + 0.25 - 0.5) x 8 = -1.
        const double centre = (c.height / 2 + c.bottom - 0.5) * 8;
        // The arguments after the source mask are the mode, then height, bottom, width and left
        // edge as fractions of the screen. Mode 1 zooms the vertical axis only.
        ApplyMouseDragShift(*st, 1u << Ch1, 1, c.height, c.bottom, 0.5, 0.25);
        // The old position is taken off the centre because the zoom sets the position to zero. The
        // second case gives 0.1 x (-1 - 1) + 0.05 = -0.15 V.
        const double offset = c.scale * (centre - c.position) + c.offset;
        EXPECT_NEAR(Num("Ch1:Offset"), offset, 1e-6) << c.height;
        EXPECT_NEAR(Num("Ch1:Position"), 0, 1e-9);
        EXPECT_NEAR(Num("Ch1:Scale"), std::max(c.scale / m, 0.01), 1e-9) << c.height;
        EXPECT_NEAR(st->Signal.Channels.PreviousOffset[0], offset, 1e-6);
    }
    EXPECT_DOUBLE_EQ(Num("TB:TrigPos"), 50) << "a vertical box zoom leaves the time axis";
}

TEST_F(ScreenDragsTest, ABoxZoomOfTheTdrUnitsKeepsTheirFloorsAndTheGainScaleItsMinimum) {
    struct Case {
        int unit;
        const char* prefix;
        double scale, offset, floor;
        double (*newOffset)(double offset, double centre, double scale);
    } cases[] = {
        {1, "Rho", 1, 0.5, 0.1, [](double o, double c, double s) { return c * s + o; }},
        {2, "Ohm", 20, 50, 5, [](double o, double c, double s) { return c * s + o; }},
        {3, "Gain", 0.2, 1, 0, [](double o, double c, double s) { return o - c * s; }},
    };
    for (const Case& c : cases) {
        UseTdrUnit(c.unit);
        const std::string p = std::string("Ch1:") + c.prefix;
        Exec(p + "Scale " + std::to_string(c.scale) + ";:" + p + "Offset " + std::to_string(c.offset));
        const double min =
            dynamic_cast<TDoubleEditApplHandler*>(st->Root().FindHandlerOfFullMnemonic(p + "Scale"))->Min();
        const double height = 0.01, bottom = 0.6;  // zoom 50, centre 0.84 divisions up
        ApplyMouseDragShift(*st, 1u << Ch1, 2, height, bottom, 0.5, 0.25);
        EXPECT_NEAR(Num(p + "Offset"), c.newOffset(c.offset, (height / 2 + bottom - 0.5) * 8, c.scale), 1e-6)
            << c.prefix;
        // Rho would fall to 0.02 and stops at 0.1; Ohm would fall to 0.4 and stops at 5. Gain has
        // a floor of 0 here, so only the setting's minimum can hold it.
        EXPECT_NEAR(Num(p + "Scale"), std::max({c.scale / 50, c.floor, min}), 1e-9) << c.prefix;
        EXPECT_GE(Num(p + "Scale"), min) << c.prefix << " never below the setting's minimum";
    }
}

TEST_F(ScreenDragsTest, AHorizontalBoxZoomSetsTheTimeScaleAndTheDelayOfTheBox) {
    Exec("TB:TrigPos 50");
    const double T = GetTimeScaleValue(*st), P = 50;
    // A box from 60 % to 80 % of the width: it starts after the trigger, so the delay mode takes it.
    const double left = 0.6, width = 0.2;
    // Times of the box edges from the trigger: a = 6T - 5T = T and b = 3T. The new scale should be
    // near 0.2T and the delay 2T, the middle of the box.
    const double a = T * 10 * left - P * T / 10, b = a + T * 10 * width;
    const double before = Num("Ch1:Scale");
    ApplyMouseDragShift(*st, 1u << Ch1, 0, 0.25, 0.5, width, left);
    EXPECT_NEAR(GetTimeScaleValue(*st), (b - a) / 10, (b - a) / 10 * 0.3) << "the solver snaps to its grid";
    EXPECT_NEAR(Num("TB:Delay"), (a + b) / 2, T * 1e-3);
    EXPECT_EQ(Radio("NOGPIB:TbTrPosDel"), 1);
    EXPECT_DOUBLE_EQ(Num("Ch1:Scale"), before) << "mode 0 leaves the vertical scale";
}

TEST_F(ScreenDragsTest, ABoxOverMemoriesAloneChangesNothing) {
    Exec("Ch1:Scale 0.1");
    const double T = GetTimeScaleValue(*st);
    ApplyMouseDragShift(*st, 1u << snM1, 2, 0.25, 0.5, 0.2, 0.6);
    EXPECT_DOUBLE_EQ(Num("Ch1:Scale"), 0.1);
    EXPECT_DOUBLE_EQ(GetTimeScaleValue(*st), T);
    // An empty mask selects no source, so the same box must again leave the scale alone.
    ApplyMouseDragShift(*st, 0, 2, 0.25, 0.5, 0.2, 0.6);
    EXPECT_DOUBLE_EQ(Num("Ch1:Scale"), 0.1);
}

}  // namespace
}  // namespace zs::test

namespace zs::test {
namespace {

// The settings a drag changes reach the emulated instrument as its commands.
class ScreenDragsSentTest : public SendersFixture {};

TEST_F(ScreenDragsSentTest, ADraggedTraceSendsItsNewOffset) {
    StartSenders(false, 0);
    state.Root().Exec("Header OFF;:Ch1:Scale 0.1;Offset 0");
    // Takes out the lines the set-up commands produced, so that the next call returns what the
    // drag sent.
    Received();
    ApplySignalDragShift(state, Ch1, true, 0.25, 0);
    const Lines sent = Received();
    // The offset line may stand anywhere among the sent lines. The message checks for an empty
    // list first, since front() needs at least one element.
    EXPECT_NE(std::find(sent.begin(), sent.end(), "Ch1:Offset -0.2"), sent.end()) << (sent.empty() ? "" : sent.front());
}

}  // namespace
}  // namespace zs::test

/*
 * Drives the zoom zones through their public roads and checks what they leave behind: factors,
 * positions, sources, disabled controls, screen format, record bars and painted frames. Changes go
 * in as command text through exec, as program changes on the handlers under Display.Zoom, or as
 * direct calls such as SetZoneFromRectangle. Results come back through the Zone functions or from
 * the handlers, over the one state object of the fixture. Command paths and free functions count
 * zones from 1, while the handler arrays and the active-zone value count from 0.
 */
#include <gtest/gtest.h>

#include "common/Assert.h"
#include "display/DisplayFixture.h"
#include "display/DisplayOverlays.h"
#include "display/ZoomZones.h"
#include "framework/EditApplHandler.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/TimeBaser.h"

namespace zs {
namespace {

constexpr int kZoomCh1 = 0, kZoomCh2 = 1;

class ZoomZonesTest : public test::DisplayFixture {
protected:
    ZoomZonesTest() {
        RegisterZoomCommands(state);
        InstallDisplayOverlays(state);
    }
    TZoomUnit& zoom() { return state.Display.Zoom; }
    int count() { return GetZoomZoneCount(state); }
};

// The standard centres lie 25 % apart, at 10, 35, 60 and 85. With factor 5 a zone is 100 / 5 = 20
// % wide, so zone 1 reaches from 10 - 10 = 0 to 20.
TEST_F(ZoomZonesTest, AddZoneStartsEachNewZoneAtItsStandardPlace) {
    exec("Zooms:AddZone");
    ASSERT_EQ(count(), 1);
    EXPECT_DOUBLE_EQ(ZoneHorFactor(state, 1), 5);
    EXPECT_DOUBLE_EQ(ZoneHorPosition(state, 1), 10);
    EXPECT_DOUBLE_EQ(ZoneLeftEdge(state, 1), 0);
    exec("Zooms:AddZone");
    EXPECT_DOUBLE_EQ(ZoneHorPosition(state, 2), 35);
    EXPECT_EQ(zoom().ActiveZoom[0]->GetValueForProgram(), 1);  // zone 2 active
    exec("Zooms:AddZone");
    exec("Zooms:AddZone");
    EXPECT_EQ(count(), 4);
    EXPECT_DOUBLE_EQ(ZoneHorPosition(state, 4), 85);
    EXPECT_TRUE(zoom().AddZone->Disabled());
    EXPECT_EQ(NextZoomZoneNumber(state), 4);
    // The zoom format puts the main screen over two zoom screens.
    EXPECT_EQ(state.Display.ZoomScreenFormat, ZoomScreenFormatFor(2, 0.5));
}

TEST_F(ZoomZonesTest, TheZoneCountMakesZonesWithTheirPreviousValues) {
    // The command reaches zone 2 while no zone exists, and its value is kept. Raising the count
    // then brings up stored values, 1 and 0 for the untouched zone 1, and not the standard places
    // that AddZone gives.
    exec("Zoom2:HorFactor 3");
    zoom().ZoneCount->ChangeValueFromProgram(2);
    ASSERT_EQ(count(), 2);
    EXPECT_DOUBLE_EQ(ZoneHorFactor(state, 1), 1);
    EXPECT_DOUBLE_EQ(ZoneHorPosition(state, 1), 0);
    EXPECT_DOUBLE_EQ(ZoneHorFactor(state, 2), 3);
    EXPECT_FALSE(zoom().Zone[1].HorFactor->Disabled());
    EXPECT_TRUE(zoom().Zone[2].HorFactor->Disabled());
    exec("Zooms:DelAllZones");
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(state.Display.ZoomScreenFormat, sfzOff);
    EXPECT_TRUE(zoom().DelAllZones->Disabled());
}

TEST_F(ZoomZonesTest, DeletingAMiddleZoneMovesTheZonesAboveItDown) {
    for (int i = 0; i < 3; ++i) exec("Zooms:AddZone");
    exec("Zoom3:HorFactor 7");
    exec("Zoom3:Source Ch2");
    exec("Zoom3:Ch2:VertFactor 4");
    // The zones stand at 10, 35 and 60. Zone 3 has to bring its own settings along into slot 2; a
    // position of 35 there would mean that the deleted zone's values had stayed.
    exec("Zoom2:DelZone");
    ASSERT_EQ(count(), 2);
    EXPECT_DOUBLE_EQ(ZoneHorFactor(state, 2), 7);
    EXPECT_DOUBLE_EQ(ZoneHorPosition(state, 2), 60);
    EXPECT_EQ(ZoneSource(state, 2), kZoomCh2);
    EXPECT_DOUBLE_EQ(ZoneVertFactor(state, 2, kZoomCh2), 4);
    EXPECT_EQ(zoom().ActiveZoom[1]->GetValueForProgram(), 1);  // zone 2 active
    EXPECT_TRUE(zoom().Zone[2].DelZone->Disabled());
}

TEST_F(ZoomZonesTest, ADraggedRectangleSetsTheZone) {
    struct Case {
        const char* what;
        double h, b, w, l;
        double horFactor, horPos, vertFactor, vertPos, bottom, top;
    };
    // The horizontal factor is 1 / w and the position is the centre in per cent. Vertically the
    // screen spans -4 to 4 divisions, and the position is the centre with its sign turned. In the
    // last case the centre is -4 + 8 * 0.125 = -3, so the position is 3, and factor 4 leaves 8 / 4
    // = 2 divisions, from -4 to -2.
    const Case cases[] = {
        {"whole screen", 1, 0, 1, 0, 1, 50, 1, 0, -4, 4},
        {"upper half", 0.5, 0.5, 1, 0, 1, 50, 2, -2, 0, 4},
        {"left quarter, lower quarter", 0.25, 0, 0.25, 0, 4, 12.5, 4, 3, -4, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec("Zooms:DelAllZones");
        // Zone 1 is gone after the deletion, so this call also creates it. The third argument is a
        // set of sources, one bit for each, here Ch1 alone.
        SetZoneFromRectangle(state, 1, 1u << kZoomCh1, c.h, c.b, c.w, c.l);
        ASSERT_EQ(count(), 1);
        EXPECT_NEAR(ZoneHorFactor(state, 1), c.horFactor, 1e-9);
        EXPECT_NEAR(ZoneHorPosition(state, 1), c.horPos, 1e-9);
        EXPECT_NEAR(ZoneVertFactor(state, 1, kZoomCh1), c.vertFactor, 1e-9);
        EXPECT_NEAR(ZoneVertPosition(state, 1, kZoomCh1), c.vertPos, 1e-9);
        const TZoneWindow win = ZoneWindow(state, 1);
        EXPECT_NEAR(win.Bottom, c.bottom, 1e-9);
        EXPECT_NEAR(win.Top, c.top, 1e-9);
        EXPECT_DOUBLE_EQ(ZoneVertFactor(state, 1, kZoomCh2), 1);  // not in the set
    }
    // A zone two above the count is refused and nothing changes.
    try {
        SetZoneFromRectangle(state, 3, 1u << kZoomCh1, 0.5, 0, 0.5, 0);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Bad Zoom Zone Intex");
    }
    EXPECT_EQ(count(), 1);
}

TEST_F(ZoomZonesTest, RefiningOnAZoomScreenWorksInsideTheZonesWindow) {
    SetZoneFromRectangle(state, 1, 1u << kZoomCh1, 0.5, 0.5, 0.5, 0);  // factor 2 at 25 %
    // The right half of the zoom screen: the zone's right half.
    RefineZoneFromRectangle(state, 1, 1, 1, 0, 0.5, 0.5);
    // The first rectangle covers 0 to 50 % of the width. Its right half is 25 to 50 %, which is 25
    // % wide around 37.5, hence factor 4.
    EXPECT_NEAR(ZoneHorFactor(state, 1), 4, 1e-9);
    EXPECT_NEAR(ZoneHorPosition(state, 1), 37.5, 1e-9);
}

TEST_F(ZoomZonesTest, TwoZonesOnOneOrTwoScreens) {
    exec("Zooms:AddZone");
    EXPECT_TRUE(zoom().Display->Disabled());
    exec("Zooms:AddZone");
    EXPECT_FALSE(zoom().Display->Disabled());
    EXPECT_EQ(NumberOfZoomScreensNow(state), 1);
    EXPECT_TRUE(ZoneDrawnDimmed(state, 2));
    // The hook is tested for being set before it is called, so a hook that was not installed shows
    // up as a failed expectation and not as a failed call.
    EXPECT_TRUE(state.Signal.AcqHooks->Display.ZoomZonesDrawnApart &&
                !state.Signal.AcqHooks->Display.ZoomZonesDrawnApart());
    exec("Zooms:Display Separate");
    EXPECT_EQ(NumberOfZoomScreensNow(state), 2);
    EXPECT_FALSE(ZoneDrawnDimmed(state, 2));
    EXPECT_TRUE(state.Signal.AcqHooks->Display.ZoomZonesDrawnApart());
    EXPECT_EQ(state.Display.ZoomScreenFormat, ZoomScreenFormatFor(2, 0.5));
    exec("Zooms:MainSignalZone mszOff");
    EXPECT_EQ(state.Display.ZoomScreenFormat, sfz2Z);
}

TEST_F(ZoomZonesTest, TheVerticalFactorSetsThePositionRangeAndSteps) {
    exec("Zooms:AddZone");
    TDoubleEditApplHandler* pos = zoom().Zone[0].VertPosition[kZoomCh1];
    exec("Zoom1:Ch1:VertFactor 0.5");
    // Factor 0.5 widens the range to 8 / 0.5 = 16 divisions either way. Factor 2 does not shrink
    // it to 4; it stays at 8.
    EXPECT_DOUBLE_EQ(pos->Min(), -16);
    EXPECT_DOUBLE_EQ(pos->Max(), 16);
    // 12 fits only while the wide range holds, so it is set before the next factor change, which
    // then has something to clamp.
    zoom().Zone[0].VertPosition[kZoomCh1]->ChangeValueFromProgram(12);
    EXPECT_NEAR(ZoneVertPosition(state, 1, kZoomCh1), 12, 1e-9);
    exec("Zoom1:Ch1:VertFactor 2");
    EXPECT_DOUBLE_EQ(pos->Min(), -8);
    EXPECT_DOUBLE_EQ(pos->Max(), 8);
    EXPECT_DOUBLE_EQ(pos->StepSize(tacfCoarse), 0.25);
    EXPECT_DOUBLE_EQ(pos->StepSize(tacfFine), 0.025);
    EXPECT_LE(ZoneVertPosition(state, 1, kZoomCh1), 8);  // clamped into the narrower range
    // Other sources and zones keep their own range.
    EXPECT_DOUBLE_EQ(zoom().Zone[0].VertPosition[kZoomCh2]->Max(), 8);
}

TEST_F(ZoomZonesTest, TheHorizontalPositionStepsNarrowWithTheFactor) {
    exec("Zooms:AddZone");
    exec("Zoom1:HorFactor 100");
    // At factor 100 the zone is 1 % wide, so a coarse step moves it by its own width.
    EXPECT_DOUBLE_EQ(zoom().Zone[0].HorPosition->StepSize(tacfCoarse), 1);
    EXPECT_DOUBLE_EQ(zoom().Zone[0].HorPosition->StepSize(tacfFine), 0.1);
}

TEST_F(ZoomZonesTest, TheActiveZoneChoicesFollowTheCount) {
    uint64_t disabled = 0;
    int index = 0;
    zoom().ActiveZoom[0]->ReturnAllconditionsOfHandler(index, disabled);
    // One bit stands for each zone and is set when that zone cannot be chosen: 15 is binary 1111,
    // no zone exists; 8 is binary 1000, zone 4 alone is missing.
    EXPECT_EQ(disabled, 15u);
    EXPECT_TRUE(zoom().Zone[0].Source->Disabled());
    zoom().ZoneCount->ChangeValueFromProgram(3);
    zoom().ActiveZoom[1]->ReturnAllconditionsOfHandler(index, disabled);
    EXPECT_EQ(disabled, 8u);
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(zoom().Zone[2].Source->Disabled());
    EXPECT_TRUE(zoom().Zone[3].Source->Disabled());
    SelectActiveZone(state, 2, kZoomCh2);
    EXPECT_EQ(zoom().ActiveZoom[0]->GetValueForProgram(), 1);
    EXPECT_EQ(ZoneSource(state, 2), kZoomCh2);
    SelectActiveZone(state, 5, kZoomCh1);  // outside 1..4: nothing
    EXPECT_EQ(zoom().ActiveZoom[0]->GetValueForProgram(), 1);
    EXPECT_EQ(ZoomMnemonicPrefix(true), "Shadow:ZoomsRight:");
}

TEST_F(ZoomZonesTest, AssertionsGuardTheZoneNumbers) {
    EXPECT_THROW(ZoomZoneExists(state, 0), EAssertionFailed);
    EXPECT_THROW(zoom().Zones.DelZzIndex(state, 1), EAssertionFailed);
    zoom().ZoneCount->ChangeValueFromProgram(4);
    EXPECT_THROW(zoom().Zones.AddZone(state), EAssertionFailed);
    // Four zones fill two zoom screens, so a third screen has no first zone, and screen 2 ends
    // with zone 4.
    EXPECT_THROW(FirstZoneOnZoomScreenNow(state, 3), EAssertionFailed);
    EXPECT_EQ(LastZoneOnZoomScreenNow(state, 2), 4);
}

TEST_F(ZoomZonesTest, TheVerticalPositionReadsInZoomScreenDivisionsAndReadsBack) {
    exec("Zooms:AddZone");
    exec("Zoom1:Ch1:VertFactor 2");
    // The handler stores main-screen divisions, and the text shows them times the vertical factor:
    // 1.5 * 2 = 3. Incoming text is divided again, so the -4 sent below is stored as -2.
    zoom().Zone[0].VertPosition[kZoomCh1]->ChangeValueFromProgram(1.5);  // main-screen divisions
    const std::string shown = exec("Zoom1:Ch1:VertPosition?");
    EXPECT_EQ(shown.find("3"), 0u) << shown;
    EXPECT_NE(shown.find("div"), std::string::npos) << shown;
    // What a client read, sent back, changes nothing; a value sent is in zoom-screen divisions too.
    exec("Zoom1:Ch1:VertPosition " + shown);
    EXPECT_NEAR(ZoneVertPosition(state, 1, kZoomCh1), 1.5, 1e-9);
    exec("Zoom1:Ch1:VertPosition -4");
    EXPECT_NEAR(ZoneVertPosition(state, 1, kZoomCh1), -2, 1e-9);
    // A setup line keeps the stored value.
    std::string line;
    zoom().Zone[0].VertPosition[kZoomCh1]->ExecCommand("", true, line, true);
    // Another value goes in between, so that finding -2 afterwards shows that the setup line set
    // it.
    root().ExecuteSetupsStringList({"Zoom1:Ch1:VertPosition 7"});
    ASSERT_NE(line.find("(div)"), std::string::npos) << line;
    // Cuts off the text up to and including the first blank. Without a blank, find gives npos, and
    // npos + 1 wraps to 0, which keeps the whole line.
    root().ExecuteSetupsStringList({"Zoom1:Ch1:VertPosition " + line.substr(line.find(' ') + 1)});
    EXPECT_NEAR(ZoneVertPosition(state, 1, kZoomCh1), -2, 1e-9);
    // Nonsense loses nothing.
    exec("Zoom1:Ch1:VertPosition banana");
    EXPECT_NEAR(ZoneVertPosition(state, 1, kZoomCh1), -2, 1e-9);
}

TEST_F(ZoomZonesTest, TheRecordBarsGetEachZonesExtent) {
    CreateTimeBaser(state);
    TMemoBarsData got;
    state.Signal.AcqHooks->Display.SetMemoBars = [&](const TMemoBarsData& d) { got = d; };
    exec("Zooms:AddZone");
    exec("Zooms:AddZone");
    UpdateMemoBars(state);
    EXPECT_NEAR(got.ZoneBegin[0], 0, 1e-9);
    EXPECT_NEAR(got.ZoneEnd[0], 20, 1e-9);
    // Zone 2 stands at 35 and is 20 wide, so it runs from 25 to 45. A begin of -1 marks a zone
    // that does not exist.
    EXPECT_NEAR(got.ZoneBegin[1], 25, 1e-9);
    EXPECT_NEAR(got.ZoneEnd[1], 45, 1e-9);
    EXPECT_EQ(got.ZoneBegin[2], -1);
}

TEST_F(ZoomZonesTest, TheFrameIsDrawnOnTheComposedMainScreenInTheSourceColour) {
    MakePanel(801, 600);
    exec("Zooms:AddZone");  // factor 5 at 10 %: columns 0 .. 1/5 of the width
    ASSERT_NE(panel().Screen(1), nullptr);
    ASSERT_TRUE(panel().IsZoomModeWithMainScreen());
    PaintZoomFrames(state);
    TZoomFrameLayer* f = panel().GetZoomFrameLayer(1);
    ASSERT_NE(f, nullptr);
    const int right = f->Right();
    EXPECT_NEAR(right, f->XLast() / 5, 1);
    TSignalScreen& scr = *panel().Screen(1);
    const uint32_t want = state.Signal.Colors.SignalColor(kZoomCh1, false) & 0xFFFFFF;
    // Halfway down, the row crosses the frame's right side and keeps clear of its horizontal
    // edges.
    const int y = (f->TopRow() + f->BottomRow()) / 2;
    // Frame columns do not include the bitmap's margin, so it is added before the pixel is read.
    EXPECT_EQ(scr.Bitmap().GetSLPixels(right + scr.Margin(), y) & 0xFFFFFF, want);
    EXPECT_NE(scr.Bitmap().GetSLPixels(right + 10 + scr.Margin(), y) & 0xFFFFFF, want);
    // Moving the zone moves the frame on the next pass.
    exec("Zoom1:HorPosition 50");
    PaintZoomFrames(state);
    EXPECT_NE(scr.Bitmap().GetSLPixels(right + scr.Margin(), y) & 0xFFFFFF, want);
    EXPECT_GT(f->Left(), right);
    // A deleted zone's frame goes from the composed screen.
    const int left = f->Left();
    exec("Zooms:DelAllZones");
    PaintZoomFrames(state);
    // Deleting the zones switches the zoom format off, so the screen is fetched again and not
    // reached through the reference taken in zoom mode.
    TSignalScreen& plain = *panel().Screen(1);
    EXPECT_NE(plain.Bitmap().GetSLPixels(left + plain.Margin(), y) & 0xFFFFFF, want);
}

}  // namespace
}  // namespace zs

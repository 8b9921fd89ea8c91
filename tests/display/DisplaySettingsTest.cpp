// The "Displ:" settings: the trace-mode rule, persistence modes and their panel times, screen
// assignments and the Auto format, zoom screen formats, colours and transparency, side menus and the
// big-value editor.
#include "DisplayFixture.h"

#include <algorithm>
#include <map>
#include <vector>

#include "display/ColorModel.h"
#include "display/GraticLayer.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/ScreenElementColors.h"

namespace zs::test {
namespace {

// Drives the display settings by command strings, program-side value changes and direct calls,
// then checks both the setting (its value and whether its editor is disabled or hidden) and what
// the panel, layers and screens made of it. The fixture wires the display into a program state but
// creates no panel, so tests that look at one call MakePanel first. Every test starts with Ch1 on
// and the traces locked together, which is why those that give one source its own mode send
// "Displ:TraceMode PerTrace" before anything else. Window-side effects are seen through hooks that
// record their calls.
class DisplaySettingsTest : public DisplayFixture {
protected:
    int Mode(int sn) { return PersistenceOfSource(state, sn); }
    std::string Query(const std::string& m) { return exec(m + "?"); }
};

TEST_F(DisplaySettingsTest, AllLockedCopiesTheSelectedTraceToEveryOther) {
    exec("Displ:Ch1:Persistence VColorGrad");
    for (int s : {snCh2, snCh4, snF1, snF4, snXY}) EXPECT_EQ(Mode(s), pmVColorGrad) << s;
    for (int s = snM1; s <= snM4; ++s) EXPECT_EQ(Mode(s), pmSimple) << s;
    // The database has no VColorGrad, so the copy lands on IColorGrad; further down VarPersist
    // likewise becomes InfGrayScal.
    EXPECT_EQ(Mode(snDB), pmIColorGrad);
    exec("Displ:Ch1:Persistence VarPersist");
    exec("Displ:Ch1:PersistTime 5");
    // The time is copied along with the mode: F3 reads the 5 that was written to Ch1.
    EXPECT_DOUBLE_EQ(settings().PersistTime[snF3]->GetValueForProgram(), 5);
    EXPECT_EQ(Mode(snDB), pmInfGrayScal);
    EXPECT_TRUE(settings().TraceSel->Disabled());
    // Per trace, each source keeps its own.
    exec("Displ:TraceMode PerTrace");
    EXPECT_FALSE(settings().TraceSel->Disabled());
    exec("Displ:Ch2:Persistence Simple");
    // Ch1 keeps the VarPersist it had under the lock, although Ch2 has just been set to Simple.
    EXPECT_EQ(Mode(Ch1), pmVarPersist);
}

TEST_F(DisplaySettingsTest, AllLockedNeverFollowsTheDatabaseOrAMemory) {
    On(snDB);
    exec("Displ:TraceMode PerTrace");
    exec("Displ:TraceSel DB");
    // Proves that the selector really left Ch1; without it the final check could pass with nothing
    // having been moved back.
    ASSERT_EQ(settings().TraceSel->GetValueForProgram(), snDB);
    exec("Displ:TraceMode AllLocked");
    EXPECT_EQ(settings().TraceSel->GetValueForProgram(), Ch1);
}

TEST_F(DisplaySettingsTest, AMemoryIsAlwaysSimple) {
    MakePanel();
    On(snM3);
    panel().SetDisplayScreenForSignal(snM3, 1);
    // The layer must exist here, or the null check at the end would say nothing about the command.
    ASSERT_NE(panel().GetSignalLayer(snM3, tpkPoint, tikSimple), nullptr);
    exec("Displ:TraceMode PerTrace");
    exec("Displ:M3:Persistence InfinPers");
    EXPECT_EQ(Mode(snM3), pmSimple);
    // The mode stays Simple, yet the command still drops the memory's layer, so a layer pointer
    // must not be kept across it.
    EXPECT_EQ(panel().GetLayerOfSignal(snM3), nullptr);
}

TEST_F(DisplaySettingsTest, ModesSetThePanelsTimesAndTheEditorsAccess) {
    MakePanel();
    exec("Displ:TraceMode PerTrace");
    // Both times are stored before a mode that uses them is chosen: the 3 reaches the panel with
    // VarPersist, the 7 only with VarGrayScal.
    exec("Displ:F2:PersistTime 3");
    exec("Displ:F2:RefreshTime 7");
    // Passing through Simple makes the next command a real change of mode, whatever F2 had before.
    exec("Displ:F2:Persistence Simple");
    exec("Displ:F2:Persistence VarPersist");
    EXPECT_DOUBLE_EQ(panel().PersistTime(snF2), 3);
    EXPECT_FALSE(settings().PersistTime[snF2]->Invisible());
    EXPECT_TRUE(settings().RefreshTime[snF2]->Invisible());
    exec("Displ:F2:Persistence InfinPers");
    // The panel is told 1000000 instead of the stored 3, and the time editor is disabled because
    // its value has no effect in this mode.
    EXPECT_DOUBLE_EQ(panel().PersistTime(snF2), 1000000);
    EXPECT_TRUE(settings().PersistTime[snF2]->Disabled());
    exec("Displ:F2:Persistence VarGrayScal");
    EXPECT_DOUBLE_EQ(panel().RefreshTime(snF2), 7);
    EXPECT_TRUE(panel().GrayScaling(snF2));
    EXPECT_TRUE(settings().Style[snF2]->Disabled());
    EXPECT_FALSE(settings().RefreshTime[snF2]->Disabled());
    exec("Displ:F2:Persistence IColorGrad");
    // The 7 set above is not passed on: this mode gives the panel a refresh time of 0.
    EXPECT_DOUBLE_EQ(panel().RefreshTime(snF2), 0);
    EXPECT_FALSE(panel().GrayScaling(snF2));
    EXPECT_TRUE(settings().RefreshTime[snF2]->Disabled());
    // The database offers only its two modes and never vectors.
    exec("Displ:DB:Persistence VarPersist");
    EXPECT_EQ(Mode(snDB), pmInfGrayScal);
    EXPECT_TRUE(settings().Style[snDB]->Disabled());
}

TEST_F(DisplaySettingsTest, GreyScalingUsesTheSourceColourAtFiveLightnesses) {
    MakePanel();
    exec("Displ:TraceMode PerTrace");
    exec("Displ:Ch1:Persistence InfGrayScal");
    // The pointer is held over the mode changes below, so the test relies on grey scaling and
    // colour grading sharing one gradient layer that is recoloured, not replaced.
    TTotalSignalLayer* l = panel().GetSignalLayer(Ch1, tpkPoint, tikGradient);
    // The mask drops the top byte, since the zone colours compared below are plain 24-bit values.
    const uint32_t src = state.Signal.Colors.SignalColor(Ch1, false) & 0xFFFFFF;
    EXPECT_EQ(l->GetZoneColors(1), ChangeColorLightness(src, 60));
    EXPECT_EQ(l->GetZoneColors(5), ChangeColorLightness(src, 230));
    exec("Displ:Ch1:Persistence IColorGrad");
    EXPECT_EQ(l->GetZoneColors(5), 0xFFFFFFu);  // Displ:GradeClr1, the densest zone
    exec("Displ:GradeClr1 255");
    // Commands take colours as decimal numbers with red in the low byte, so 255 is 0x0000FF, pure
    // red.
    EXPECT_EQ(l->GetZoneColors(5), 0x0000FFu);
    // The legend counts the other way round from the zones: entry 0 shows GradeClr1, which colours
    // zone 5.
    EXPECT_EQ(settings().Legend[0]->BGColor(), 0x0000FFu);
}

TEST_F(DisplaySettingsTest, TheAutoFormatSpreadsTheDisplayedSources) {
    MakePanel();
    On(snF1);
    On(snM1);
    exec("Displ:Format Auto");
    // Ch1 is already on, so F1 and M1 make three displayed sources, and three take the four-screen
    // layout with one screen left empty.
    EXPECT_EQ(panel().ScreenFormatForAutoMode(), sf4YT);
    EXPECT_EQ(panel().GetScreenDest(Ch1), 1);
    EXPECT_EQ(panel().GetScreenDest(snF1), 2);
    EXPECT_EQ(panel().GetScreenDest(snM1), 3);
    On(snCh2);  // a fourth with the layout kept: the screen nobody uses
    EXPECT_EQ(panel().GetScreenDest(snCh2), 4);
    EXPECT_EQ(panel().GetScreenDest(snM1), 3);
    On(snCh3);  // a fifth: the least-used screen, the first on a tie
    EXPECT_EQ(panel().GetScreenDest(snCh3), 1);
    // Two displayed: two screens.
    state.Signal.SignalSources.SetEnablity(snCh3, false);
    state.Signal.SignalSources.SetEnablity(snCh2, false);
    state.Signal.SignalSources.SetEnablity(snM1, false);
    // Ch1 and F1 are the two that remain.
    EXPECT_EQ(panel().ScreenFormatForAutoMode(), sf2YT);
    EXPECT_EQ(panel().GetNumberOfSignalScreens(), 2);
}

TEST_F(DisplaySettingsTest, OnAFixedFormatASwitchedSourceRearrangesNothing) {
    MakePanel();
    exec("Displ:Format Auto");  // Ch1 alone: one screen
    exec("Displ:Format YT");
    On(snF1);
    On(snM1);
    // The value is still the one worked out while Ch1 was alone; the same three sources give sf4YT
    // when Auto is in force.
    EXPECT_EQ(panel().ScreenFormatForAutoMode(), sfYT) << "three sources would take four screens on Auto";
}

TEST_F(DisplaySettingsTest, RollModeLeavesTheSimplePersistenceAndTheFormatsOfUpToFourScreens) {
    exec("Displ:Ch2:Persistence VarPersist");
    exec("Displ:Format XY");
    CallHook(state.Signal.AcqHooks->Display.SetDisplayForRollMode, true);  // as the timebase calls it
    EXPECT_EQ(Mode(snCh2), pmSimple);
    // XY cannot be used in roll mode, so the format falls back to Auto.
    EXPECT_EQ(settings().Format->GetValueForProgram(), sfAuto);
    // A set bit disables the choice of that number: ~0xF leaves choices 0 to 3 open, and ~1 below
    // leaves only choice 0.
    EXPECT_EQ(settings().Format->DisableBtns(), ~uint64_t{0xF});
    EXPECT_EQ(settings().Persistence[snM4]->DisableBtns(), ~uint64_t{1});
    CallHook(state.Signal.AcqHooks->Display.SetDisplayForRollMode, false);
    EXPECT_EQ(settings().Format->DisableBtns(), 0u);
    EXPECT_EQ(Mode(snCh2), pmSimple) << "the user's mode is not brought back";
}

TEST_F(DisplaySettingsTest, InTwoYTOnlyTheScreenTwoAssignmentsOfSourcesThatAreOnCount) {
    MakePanel();
    exec("Displ:Format 2YT");
    EXPECT_FALSE(settings().Screen2[Ch1]->Disabled());
    EXPECT_TRUE(settings().Screen2[snCh2]->Disabled());  // switched off
    EXPECT_TRUE(settings().Screen4[Ch1]->Disabled());
    exec("Displ:Screen2:Ch1 3");  // only 1 and 2 can be chosen
    // The 3 is refused outright, not limited to the highest allowed screen, so the value remains
    // 0.
    EXPECT_EQ(settings().Screen2[Ch1]->GetValueForProgram(), 0);
    exec("Displ:Screen2:Ch1 2");
    EXPECT_EQ(panel().GetScreenDest(Ch1), 2);
    // The assignment is stored although 2YT ignores it, and it takes effect as soon as the format
    // becomes 4YT below.
    exec("Displ:Screen4:Ch1 3");  // not in force
    EXPECT_EQ(panel().GetScreenDest(Ch1), 2);
    exec("Displ:Format 4YT");
    EXPECT_EQ(panel().GetScreenDest(Ch1), 3);
    exec("Displ:Format YT");
    EXPECT_EQ(panel().GetScreenDest(Ch1), 1);
    EXPECT_TRUE(settings().XAxis->Disabled());
    exec("Displ:Format CombYTXY");
    EXPECT_FALSE(settings().XAxis->Disabled());
    // Choosing a format with an XY screen switches the XY source on by itself.
    EXPECT_TRUE(state.Signal.SignalSources.GetEnablity(snXY));
    EXPECT_TRUE(settings().Wfm->Disabled());
}

TEST_F(DisplaySettingsTest, ZoomScreenFormatsByScreensAndMainShare) {
    struct Case {
        int screens;
        double share;
        // The share need not match a format exactly: 0.2 gives the 0.25 layout. With no zoom
        // screens the share is ignored and the result is off.
        int format;
    } cases[] = {{1, 0.5, sfz0_5YT1Z}, {1, 0.25, sfz0_25YT1Z}, {1, 0, sfz1Z}, {1, 0.2, sfz0_25YT1Z},
                 {2, 0.5, sfz0_5YT2Z}, {2, 0.25, sfz0_25YT2Z}, {2, 0, sfz2Z}, {0, 0.5, sfzOff}};
    for (const Case& c : cases)
        EXPECT_EQ(ZoomScreenFormatFor(c.screens, c.share), c.format) << c.screens << " " << c.share;
    exec("Displ:Format 2YT");
    SelectZoomScreenFormat(state, 1, 0.5);
    EXPECT_EQ(GetEffectiveScreenFormat(state), sfz0_5YT1Z);
    EXPECT_TRUE(settings().Format->Disabled());
    // Zoom overrides the effective format and also resets the setting from 2YT to YT, so leaving
    // zoom ends in YT and 2YT does not come back.
    EXPECT_EQ(settings().Format->GetValueForProgram(), sfYT);
    SelectZoomScreenFormat(state, 0, 0.5);
    EXPECT_FALSE(settings().Format->Disabled());
    EXPECT_EQ(GetEffectiveScreenFormat(state), sfYT);
}

TEST_F(DisplaySettingsTest, TransparencyFollowsTheChosenColourElement) {
    settings().ColorItem->ChangeValueFromProgram(48);  // Overlays: 96 % opaque
    EXPECT_EQ(settings().Transpar->GetValueForProgram(), 4);
    EXPECT_FALSE(settings().Transpar->Disabled());
    settings().ColorItem->ChangeValueFromProgram(0);  // Ch1 has no transparency
    EXPECT_EQ(settings().Transpar->GetValueForProgram(), 0);
    EXPECT_TRUE(settings().Transpar->Disabled());
    settings().ColorItem->ChangeValueFromProgram(48);
    settings().Transpar->SetValueFromSwitcher(30);  // at a control
    // The setting keeps opacity as a percentage in its top byte, here 100 - 30 = 70, while the
    // colour table returns it scaled to 255.
    EXPECT_EQ(settings().TransColor[48]->GetValue64(), (70 << 24) | 0xFF80FF);
    EXPECT_EQ(state.Signal.Colors.ScreenElementColor(48) >> 24, 178u);  // 70 % of 255, the half to even
}

TEST_F(DisplaySettingsTest, EveryElementColourIsASettingTheColourTableReads) {
    EXPECT_EQ(settings().TransColor[14]->Command(), "Displ:TransColor:EyeMarkers");
    exec("Displ:TransColor:EyeMarkers 4660");
    EXPECT_EQ(state.Signal.Colors.ScreenElementValue(14), 4660u);
}

TEST_F(DisplaySettingsTest, DefaultColoursComeBackForAllSixtyFour) {
    exec("Displ:TransColor:tse20 12345");
    exec("Displ:TransColor:Ch1 255");
    // Element 32 is derived from element 0, so writing Ch1's colour rewrites it too.
    EXPECT_EQ(settings().TransColor[32]->GetValue64(), DimmedColor(255));  // Ch1's dimmed colour follows
    exec("Displ:DefaultClr:All");
    EXPECT_EQ(settings().TransColor[20]->GetValue64(), DefaultScreenElementColor(20));
    EXPECT_EQ(settings().TransColor[0]->GetValue64(), 0x0080FFFF);
}

TEST_F(DisplaySettingsTest, AColourChangeRebuildsTheScreensInTheNewColour) {
    MakePanel();
    TTotalSignalLayer* l = panel().GetSignalLayer(Ch1, tpkPoint, tikSimple);
    ASSERT_NE(l, nullptr);
    exec("Displ:TransColor:Screen 4210752");  // 0x404040
    // The layers are dropped on a colour change, so the pointer fetched above must not be used
    // from here on.
    EXPECT_EQ(panel().GetLayerOfSignal(Ch1), nullptr);
    EXPECT_EQ(panel().Screen(1)->Color(), 0x404040u);
    exec("Displ:TransColor:Graticule 65280");
    // 65280 is 0x00FF00; the layer holds it with full opacity, 0xFF, in the top byte.
    EXPECT_EQ(panel().GraticLayer(1)->ColorAndOpacity(), 0xFF00FF00u);
}

TEST_F(DisplaySettingsTest, GraticuleAndSetOnTopReachTheScreens) {
    MakePanel();
    exec("Displ:Gratic Axis");
    EXPECT_EQ(panel().GraticLayer(1)->Gratic(), tgAxis);
    // SetOnTop acts on the chosen colour element, so the choice comes first. Element 18 maps to
    // the layer of rank 47, which the screen then blends before all others.
    settings().ColorItem->ChangeValueFromProgram(18);
    settings().SetOnTop->ExecCommandFromProgram();
    EXPECT_EQ(panel().Screen(1)->ExtraLayer(), 47);
}

TEST_F(DisplaySettingsTest, ASparserGraticuleLeavesNoOldLinesOnTheComposedScreen) {
    MakePanel();
    // Both references are taken once, so a change of graticule style has to keep the same screen
    // and layer objects.
    TSignalScreen& scr = *panel().Screen(1);
    const TGraticLayer& g = *panel().GraticLayer(1);
    // The screen's picture against a fresh composition of every layer, pixel by pixel.
    auto composed = [&] {
        std::vector<uint32_t> shown;
        for (int x = 0; x <= g.XLast(); ++x)
            for (int y = 0; y <= g.YLast(); ++y) {
                // The bitmap has a margin on the left that layer coordinates do not count, hence
                // the shift in x.
                shown.push_back(scr.Bitmap().GetSLPixels(x + scr.Margin(), y));
                // ComposePixel asks the layers afresh, so a line left in the bitmap from the
                // previous style shows up as a difference.
                EXPECT_EQ(shown.back(), scr.ComposePixel(g.PixelIndex(x, y), x, y)) << x << "," << y;
                // Stops at the first wrong pixel instead of reporting thousands. An ASSERT cannot
                // be used here because the lambda returns a value.
                if (::testing::Test::HasFailure()) return shown;
            }
        return shown;
    };
    exec("Displ:Gratic Full");
    std::vector<uint32_t> before = composed();
    // Each style differs from the one before it, as the inequality check needs, and the last step
    // removes the full graticule at once.
    for (const char* style : {"Axis", "Frame", "Off", "Full", "Off"}) {
        SCOPED_TRACE(style);
        exec(std::string("Displ:Gratic ") + style);
        const std::vector<uint32_t> now = composed();
        // A failure inside the lambda does not end the test, so it is ended here.
        ASSERT_FALSE(HasFailure());
        EXPECT_NE(now, before) << "the style changed nothing on the screen";
        before = now;
    }
}

TEST_F(DisplaySettingsTest, SideMenuSides) {
    std::vector<int> freed;
    // Reports a form on either side, so that hiding a side has something to free.
    state.Display.Hooks.SideMenuFormExists = [](int) { return true; };
    state.Display.Hooks.FreeSideMenuFormOfSide = [&](int side) { freed.push_back(side); };
    EXPECT_EQ(GetSideMenuPlacement(state), smpNone);
    // The first flag picks the side, false for left and true for right; the second shows or hides
    // it.
    ShowSideMenuSide(state, false, true);
    EXPECT_EQ(GetSideMenuPlacement(state), smpLeft);
    ShowSideMenuSide(state, true, true);
    EXPECT_EQ(GetSideMenuPlacement(state), smpBoth);
    EXPECT_TRUE(IsSideMenuShownOn(state, true));
    freed.clear();
    ShowSideMenuSide(state, false, false);
    EXPECT_EQ(GetSideMenuPlacement(state), smpRight);
    // Only side 0, the left one, is freed; the right menu stays untouched.
    EXPECT_EQ(freed, std::vector<int>{0});
    freed.clear();
    ShowSideMenuSide(state, true, true);  // unchanged: not written
    EXPECT_TRUE(freed.empty());
}

TEST_F(DisplaySettingsTest, TheBigValueEditorFollowsTheFocusInTouchMode) {
    std::vector<std::string> calls;
    TDisplayHooks& h = state.Display.Hooks;
    h.MainWindowVisible = [] { return true; };
    h.HideFixedBigEditor = [&] { calls.push_back("hide"); };
    h.FreeFloatingBigEditor = [&] { calls.push_back("free"); };
    h.ShowFixedBigEditor = [&](const std::string& l, const std::string& m) { calls.push_back("fixed " + l + " " + m); };
    h.ShowFloatingBigEditor = [&](const std::string& l, int x, int y, const std::string& m) {
        calls.push_back("float " + l + " " + std::to_string(x) + "," + std::to_string(y) + " " + m);
    };
    TValueEditorInfo e{"edScale", "Scale(1)", "Scale", ":CH1:SCALE", 100, 200};
    KingSizeFocusHandler(state, true, e, false, false, false);
    EXPECT_EQ(calls, (std::vector<std::string>{"hide", "free"}));  // touch mode off
    exec("Displ:TouchScreen ON");
    // No new focus event is needed: the handler remembered the focused editor while touch mode was
    // off.
    EXPECT_EQ(calls.back(), "fixed Scale :CH1:SCALE");
    calls.clear();
    KingSizeFocusHandler(state, true, e, false, false, false);  // the same editor, already shown
    EXPECT_TRUE(calls.empty());
    exec("Displ:TouchScrFix OFF");
    // The floating editor is placed from the editor's own position: 100 + 50 across and 200 - 50
    // down gives 150,150.
    EXPECT_EQ(calls.back(), "float Scale 150,150 :CH1:SCALE");
    calls.clear();
    KingSizeFocusHandler(state, false, TValueEditorInfo{"edOther", "Other", "", "", 0, 0}, true, false, false);
    EXPECT_TRUE(calls.empty());  // another editor's mnemonic change
    KingSizeFocusHandler(state, false, e, false, true, false);
    EXPECT_TRUE(calls.empty());  // kept while the big editor is in use
    KingSizeFocusHandler(state, false, e, false, false, false);
    // The exact list shows that losing the focus hides the fixed editor but does not free the
    // floating one.
    EXPECT_EQ(calls, std::vector<std::string>{"hide"});
    calls.clear();
    // The big editor's own input field is recognised by its name; taking the focus must not make
    // it an editor of itself.
    KingSizeFocusHandler(state, true, TValueEditorInfo{"edKingSizeEditor1", "x", "", "", 0, 0}, false, false, false);
    EXPECT_TRUE(calls.empty());
}

// Touch mode switched off, from a remote client as from the menu, frees the floating big editor as well
// as hiding the fixed one; nothing comes back at the next focus.
TEST_F(DisplaySettingsTest, TouchModeOffFreesTheFloatingBigEditor) {
    std::vector<std::string> calls;
    TDisplayHooks& h = state.Display.Hooks;
    h.MainWindowVisible = [] { return true; };
    h.HideFixedBigEditor = [&] { calls.push_back("hide"); };
    h.FreeFloatingBigEditor = [&] { calls.push_back("free"); };
    h.ShowFixedBigEditor = [&](const std::string&, const std::string&) { calls.push_back("fixed"); };
    h.ShowFloatingBigEditor = [&](const std::string&, int, int, const std::string&) { calls.push_back("float"); };
    // Touch mode on with the fixed editor off, so the focus below opens the floating one.
    exec("Displ:TouchScreen ON;:Displ:TouchScrFix OFF");
    const TValueEditorInfo e{"edScale", "Scale(1)", "Scale", ":CH1:SCALE", 100, 200};
    KingSizeFocusHandler(state, true, e, false, false, false);
    ASSERT_EQ(calls.back(), "float");
    calls.clear();
    std::string reply;
    state.Root().ExecuteStringOfCommands("Displ:TouchScreen OFF", false, reply);
    // Only the presence of the calls is checked, so their order and repeats may change freely.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "free"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "hide"), calls.end());
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "float"), calls.end());
    calls.clear();
    // A different editor is focused on purpose: a repeated focus of the one already shown is
    // ignored and would prove nothing.
    KingSizeFocusHandler(state, true, TValueEditorInfo{"edOffset", "Offset(1)", "Offset", ":CH1:OFFSET", 100, 260},
                         false, false, false);
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "float"), calls.end()) << "touch mode is off";
}

TEST_F(DisplaySettingsTest, SourcesDisplayedAndShown) {
    EXPECT_TRUE(IsSourceDisplayOn(state, Ch1));
    EXPECT_FALSE(IsSourceDisplayOn(state, snF1));
    On(snF1);
    EXPECT_TRUE(IsSourceDisplayOn(state, snF1));
    // F1 itself stays switched on; once a command "F1:On" exists, its value decides instead. For a
    // channel the deciding command is "Ch1:Display".
    state.Root().AddOnOffCommand("F1:On", false, nullptr, nullptr);
    EXPECT_FALSE(IsSourceDisplayOn(state, snF1));
    state.Root().AddOnOffCommand("Ch1:Display", false, nullptr, nullptr);
    EXPECT_FALSE(IsSourceDisplayOn(state, Ch1));
    EXPECT_FALSE(IsSourceDisplayOn(state, snXY));
    // A number that is no source throws instead of counting as not displayed.
    EXPECT_THROW(IsSourceDisplayOn(state, 14), std::out_of_range);
    On(snF2);
    state.Display.Hooks.IsSingleSegmentShown = [] { return false; };
    // F2 is on but still not shown, because the segment hook answers no.
    EXPECT_FALSE(IsSourceShownOnScreen(state, snF2));
    // An empty set gives 16, one past the sixteen bits; otherwise the lowest set bit wins, so bits
    // 2 and 4 give 2.
    EXPECT_EQ(FirstSourceInSet(0), 16);
    EXPECT_EQ(FirstSourceInSet(0b10100), 2);
}

TEST_F(DisplaySettingsTest, ModelRefreshReplaysTheActions) {
    MakePanel();
    exec("Displ:TraceMode PerTrace");
    settings().Persistence[snF1]->ChangeValueFromProgram(pmInfinPers);  // from program: the panel is not told
    // Puts a wrong time in the panel, so the 1000000 found afterwards can only come from the
    // replay.
    state.Display.Panel->SetPersistanceTime(snF1, 2);
    UpdateDisplaySettingsForModel(state);
    EXPECT_DOUBLE_EQ(panel().PersistTime(snF1), 1000000);
    EXPECT_FALSE(state.Display.Initialising);
}

}  // namespace
}  // namespace zs::test

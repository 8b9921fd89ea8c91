// The screen panel: its layout integers per display format, screen rebuilding, the layer family with
// validity and ranks (zoom zones sharing a screen included), overlays, and its painting services.
#include "DisplayFixture.h"

#include "common/Assert.h"
#include "core/MainCommands.h"
#include "display/DisplayServices.h"
#include "display/Inks.h"
#include "display/Plotters.h"
#include "display/ZoomScreenLayout.h"

namespace zs::test {
namespace {

// Screens, their bounds and Screen() are numbered from 1, so B(1) is the first. Bounds read left,
// top, width, height. A test must call MakePanel before it uses panel().
class ScopeCRTTest : public DisplayFixture {
protected:
    // Goes through the command tree, so a test changes the layout the way a program message does
    // and not by calling the panel.
    void Format(const char* f) { exec(std::string("Displ:Format ") + f); }
    TScreenBounds B(int n) { return panel().ScreenBounds(n); }
    // The panel with persistence layers of Ch1 (a) and Ch2 (b), the clock read from `now`, acquiring.
    void PersistenceLayersInRun(TTotalSignalLayer*& a, TTotalSignalLayer*& b) {
        // The lambda reads the member at each call, so a test lets time pass by adding to now;
        // nothing waits for real time.
        state.Display.Env.Clock.SetSource([this] { return now; });
        RegisterSysControlCommands(state);
        MakePanel();
        a = panel().GetSignalLayer(Ch1, tpkPoint, tikPersist);
        b = panel().GetSignalLayer(snCh2, tpkPoint, tikPersist);
        // Run comes last and is needed: a persistence tick in Stop leaves the layers as they are.
        SetRunControlRun(state);
    }
    std::chrono::steady_clock::time_point now{};
};

TEST_F(ScopeCRTTest, FourYTScreensOnASixHundredPixelPanel) {
    MakePanel(701, 600);
    Format("4YT");
    ASSERT_EQ(panel().GetNumberOfSignalScreens(), 4);
    // Available 580: raw 144 each, 129 high (last rows multiples of 32); only the first takes the rest.
    EXPECT_EQ(B(1), (TScreenBounds{6, 6, 687, 161}));
    // Each top is the previous top plus its height plus a gap of 6: 6 + 161 + 6 = 173, 173 + 129 +
    // 6 = 308, 308 + 129 + 6 = 443. The last screen ends at 572, within the 580 available.
    EXPECT_EQ(B(2), (TScreenBounds{6, 173, 687, 129}));
    EXPECT_EQ(B(3), (TScreenBounds{6, 308, 687, 129}));
    EXPECT_EQ(B(4), (TScreenBounds{6, 443, 687, 129}));
    // A 700-pixel column: 687 wide, plotting area 651, last column 650 = 13 x 50.
    EXPECT_EQ(panel().GraticLayer(1)->XLast(), 650);
    // Last indices are one below the size: 161 rows end at row 160, which is 5 x 32.
    EXPECT_EQ(panel().GraticLayer(1)->YLast(), 160);
    EXPECT_EQ(panel().Screen(4)->Name(), "SignalScreen4");
    EXPECT_EQ(MinScopeCrtHeight(&panel()), 88);
    EXPECT_EQ(MinScopeCrtHeight(nullptr), 79);
}

TEST_F(ScopeCRTTest, LayoutPerDisplayFormat) {
    MakePanel(801, 600);  // client width 800, height 596
    // xy is the number of the XY screen counted from 1, with 0 for a format that has none. XY
    // screens are square and centred with the fraction dropped: (800 - 577) / 2 gives 111 and (800
    // - 289) / 2 gives 255. Heights are again a multiple of 32 plus one: 577 = 18 x 32 + 1, 289 =
    // 9 x 32 + 1.
    struct Case {
        const char* format;
        std::vector<TScreenBounds> screens;
        int xy;
    } cases[] = {
        {"YT", {{6, 3, 787, 577}}, 0},
        {"2YT", {{6, 2, 787, 289}, {6, 293, 787, 289}}, 0},
        {"XY", {{111, 3, 577, 577}}, 1},
        {"CombYTXY", {{6, 2, 787, 289}, {255, 293, 289, 289}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Format(c.format);
        ASSERT_EQ(panel().GetNumberOfSignalScreens(), static_cast<int>(c.screens.size()));
        EXPECT_EQ(panel().IndexOfXYScreen(), c.xy);
        for (size_t i = 0; i < c.screens.size(); ++i) EXPECT_EQ(B(static_cast<int>(i) + 1), c.screens[i]) << i;
    }
    // The loop leaves its last case, CombYTXY, in force, so screen 2 is the XY screen here.
    EXPECT_EQ(panel().Screen(2)->Name(), "Screen_XY");
    EXPECT_TRUE(panel().Screen(2)->XY());
    EXPECT_EQ(panel().GraticLayer(2)->XLast(), 288);  // the XY screen has no margins
}

TEST_F(ScopeCRTTest, TwoColumnsWithTheXYScreen) {
    MakePanel(801, 600);
    Format("CombYTXY");
    exec("Displ:TwoColumns ON");
    EXPECT_EQ(B(1), (TScreenBounds{16, 3, 237, 577}));
    // Side 516 against the 577 rows of the first column: the difference of 61 halves to 30, and 3
    // + 30 = 33.
    EXPECT_EQ(B(2), (TScreenBounds{263, 33, 516, 516}));  // square, moved down by half the difference
    // Record bars count from 0, screens from 1: bar 1 belongs to screen 2. It is inset by 5 pixels
    // on both sides: 263 + 5 = 268 and 516 - 10 = 506.
    const TRecordBarPlacement a = panel().RecordBar(0), b = panel().RecordBar(1);
    EXPECT_EQ(a.Top, 582);
    EXPECT_EQ(a.Left, 32);
    EXPECT_EQ(a.Width, 210);
    EXPECT_TRUE(b.Visible);
    EXPECT_EQ(b.Left, 268);
    EXPECT_EQ(b.Width, 506);
    // In a single column the second bar has nothing to stand under and has to be hidden.
    exec("Displ:TwoColumns OFF");
    EXPECT_FALSE(panel().RecordBar(1).Visible);
}

TEST_F(ScopeCRTTest, ZoomFormatsNameTheirScreens) {
    MakePanel(801, 600);
    SelectZoomScreenFormat(state, 1, 0.25);  // sfz0_25YT1Z: main 2/8, zoom 6/8
    EXPECT_EQ(panel().ActualFormat(), sfz0_25YT1Z);
    // Both heights keep the rule of a multiple of 32 plus one: 129 = 4 x 32 + 1 and 449 = 14 x 32
    // + 1.
    EXPECT_EQ(B(1).Height, 129);
    EXPECT_EQ(B(2).Height, 449);
    EXPECT_EQ(panel().Screen(1)->Name(), "SignalScreen1");
    EXPECT_EQ(panel().Screen(2)->Name(), "ZoomScreen1");
    EXPECT_EQ(panel().Screen(2)->ZoomScrNr(), 1);
    EXPECT_TRUE(panel().IsZoomModeWithMainScreen());
    // While a main screen exists, the sources are sent to it, screen 1; in the format without one
    // the same call answers 0, meaning no screen.
    for (int s = 0; s <= snHist; ++s) EXPECT_EQ(panel().GetScreenDest(s), 1) << s;
    SelectZoomScreenFormat(state, 2, 0);  // sfz2Z: no main screen
    EXPECT_FALSE(panel().IsZoomModeWithMainScreen());
    // Zoom screens are named by their own count, not by their place on the panel: ZoomScreen1 was
    // screen 2 above and is screen 1 here.
    EXPECT_EQ(panel().Screen(1)->Name(), "ZoomScreen1");
    for (int s = 0; s <= snHist; ++s) EXPECT_EQ(panel().GetScreenDest(s), 0) << s;
    // Zero zoom screens leaves the zoom mode. From here on the question about the main screen is a
    // caller's mistake and raises an assertion instead of returning false.
    SelectZoomScreenFormat(state, 0, 0);
    // Caught by hand because the message text is checked too, which EXPECT_THROW would not do.
    try {
        panel().IsZoomModeWithMainScreen();
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "Нельзя вызывать для не ZOOM-режимов");
    }
}

// Whichever of the three formats changes, the acquisition is stopped while the old layout still stands.
TEST_F(ScopeCRTTest, EveryFormatSetterStopsTheAcquisitionBeforeTheLayoutChanges) {
    MakePanel(801, 600);
    std::vector<int> formatWhenStopped;
    // The hook notes the format in force at the moment of the stop, so each entry must be the
    // format before the change that caused it. It is installed after MakePanel, so only the
    // setters below are recorded.
    state.Core.Hooks.BreakAcquisition = [&](bool) { formatWhenStopped.push_back(panel().ActualFormat()); };
    panel().SetScreenFormat(sf2YT);
    panel().SetScreenFormat(sfAuto);  // one YT screen until the auto mode says otherwise
    panel().SetScreenFormatForAutoMode(sf4YT);
    panel().SetZoomScreenFormat(sfz2Z);
    // Traced: YT stands when 2YT is set, 2YT when auto is set, YT as the auto mode's start when
    // 4YT is chosen for it, and 4YT when the zoom format arrives.
    EXPECT_EQ(formatWhenStopped, (std::vector<int>{sfYT, sf2YT, sfYT, sf4YT}));
    // The zoom format decides what is shown, yet the master format and the choice of the auto mode
    // stay stored beneath it.
    EXPECT_EQ(panel().ActualFormat(), sfz2Z);
    EXPECT_EQ(panel().MasterScreenFormat(), sfAuto);
    EXPECT_EQ(panel().ScreenFormatForAutoMode(), sf4YT);
    // XY is not a format the auto mode may choose.
    EXPECT_THROW(panel().SetScreenFormatForAutoMode(sfXY), EAssertionFailed);
}

TEST_F(ScopeCRTTest, AScreenOfTheSameSizeAndRoleSurvivesAndKeepsItsLayers) {
    MakePanel(801, 600);
    TTotalSignalLayer* l = panel().GetSignalLayer(Ch1, tpkPoint, tikPersist);
    ASSERT_NE(l, nullptr);
    // Kept to compare identity: an equal address shows that the screen was left in place and not
    // rebuilt alike.
    TSignalScreen* s1 = panel().Screen(1);
    exec("Displ:TwoColumns ON");  // one screen: nothing to arrange
    EXPECT_EQ(panel().Screen(1), s1);
    EXPECT_EQ(panel().GetLayerOfSignal(Ch1), l);
    // Two screens share the height, so screen 1 gets another size and cannot be kept. Its layers
    // go with it, and both l and s1 are not to be used after this.
    Format("2YT");
    EXPECT_EQ(panel().GetLayerOfSignal(Ch1), nullptr);   // its screen was rebuilt
    EXPECT_THROW(MakePanel(801, 80), EAssertionFailed);  // too low for any screen
}

TEST_F(ScopeCRTTest, ASourceMovedToAnotherScreenGetsItsLayersThere) {
    MakePanel(801, 600);
    Format("2YT");
    panel().SetDisplayScreenForSignal(snCh2, 1);
    // Get creates the layer when it is absent and puts it on the screen the source is assigned to
    // at that time.
    TTotalSignalLayer* l = panel().GetSignalLayer(snCh2, tpkPoint, tikSimple);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->GetSignalScreen(), panel().Screen(1));
    EXPECT_EQ(l->LayerRank(), 19);
    EXPECT_EQ(l->Name(), "SignalLayer_Ch2");
    // The panel calls the maker when the slot needs a new layer and hands it the environment, the
    // size and the XY flag to build with, so the maker need not know the target screen.
    auto maker = [](TDisplayEnv* env, int w, int h, bool xy) {
        return std::make_unique<TScreenLayer>(env, "Mask Layer", w, h, lrMask, xy);
    };
    TScreenLayer* mask = panel().GetMaskSlotLayer(snCh2, maker);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->GetSignalScreen(), panel().Screen(1));
    EXPECT_EQ(panel().GetMaskSlotLayer(snCh2, maker), mask);  // valid: reused

    // Moving the source drops its signal layer at once. GetLayerOfSignal only looks up and so
    // returns null, while the following GetSignalLayer makes a new one on screen 2. The earlier l
    // and mask pointers must be fetched again.
    panel().SetDisplayScreenForSignal(snCh2, 2);
    EXPECT_EQ(panel().GetLayerOfSignal(snCh2), nullptr);
    l = panel().GetSignalLayer(snCh2, tpkPoint, tikSimple);
    EXPECT_EQ(l->GetSignalScreen(), panel().Screen(2));
    mask = panel().GetMaskSlotLayer(snCh2, maker);
    EXPECT_EQ(mask->GetSignalScreen(), panel().Screen(2));
    // Limited to the YT screens of the format.
    panel().SetDisplayScreenForSignal(snCh3, 4);
    // The format has two screens, so the request for screen 4 ends at 2.
    EXPECT_EQ(panel().GetScreenDest(snCh3), 2);
}

TEST_F(ScopeCRTTest, LayerNumbersOutsideTheirSlotsAreRefused) {
    MakePanel();
    auto maker = [](TDisplayEnv* env, int w, int h, bool xy) {
        return std::make_unique<TScreenLayer>(env, "m", w, h, lrMarker1, xy);
    };
    // Marker 3 and annotation 0 lie outside their slots and raise an assertion with a text of
    // their own; marker 1, used at the end, is a valid number.
    try {
        panel().GetMarkerSlotLayer(3, Ch1, maker);
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "??? Bad marker Number !!!");
    }
    try {
        panel().DestroyAnnotationLayer(0);
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "??? Bad Annot. Number !!!");
    }
    // The format in force has no XY screen, so there is nothing to put such a layer on.
    try {
        panel().Get_XY_SignalLayer(tikSimple);
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "XY-Screen is absent");
    }
    // A marker layer belongs to its signal layer and goes with it.
    panel().GetSignalLayer(Ch1, tpkPoint, tikSimple);
    ASSERT_NE(panel().GetMarkerSlotLayer(1, Ch1, maker), nullptr);
    panel().DestroySignalLayer(Ch1);
    EXPECT_EQ(panel().MarkerLayer(1), nullptr);
}

TEST_F(ScopeCRTTest, ZoomZonesSharingAScreenNeverShareARank) {
    // Captured by reference in the hook, so the later assignment of 2 changes the answer the panel
    // gets without installing the hook again.
    int zones = 4;
    state.Signal.Hooks.GetZoomZoneCount = [&] { return zones; };
    // Combine is item 0 and Separate item 1. Once added here, the command can be looked up and
    // switched further down.
    state.Root().AddRadioSwCommand("Zooms:Display", {.ItemMnemonics = "Combine,Separate"});
    MakePanel(801, 600);
    SelectZoomScreenFormat(state, 2, 0.5);  // main, zoom 1 (zones 1-2), zoom 2 (zones 3-4)
    // Zone numbers start at 1 and the array at 0, so zone z is held at z - 1.
    std::array<TTotalSignalLayer*, 4> l{};
    for (int z = 1; z <= 4; ++z) {
        l[z - 1] = panel().GetZoomSignalLayer(Ch1, z, tpkPoint, tikSimple);
        ASSERT_NE(l[z - 1], nullptr) << z;
    }
    EXPECT_EQ(l[0]->GetSignalScreen(), panel().Screen(2));
    EXPECT_EQ(l[1]->GetSignalScreen(), panel().Screen(2));
    EXPECT_EQ(l[2]->GetSignalScreen(), panel().Screen(3));
    EXPECT_EQ(l[3]->GetSignalScreen(), panel().Screen(3));
    // Zones 1 and 3 may both have rank 18 because they lie on different screens. Zones 2 and 4 are
    // the second on theirs and get 32, so two layers of one source on the same screen cannot
    // collide.
    EXPECT_EQ(l[0]->LayerRank(), 18);
    EXPECT_EQ(l[1]->LayerRank(), 32);
    EXPECT_EQ(l[2]->LayerRank(), 18);
    EXPECT_EQ(l[3]->LayerRank(), 32);
    // The second zone of a screen is drawn in the dimmed colour.
    const TScreenElementColors& c = state.Signal.Colors;
    EXPECT_EQ(l[1]->ColorAndOpacity(), c.SignalColorOpaque(Ch1, true));
    EXPECT_EQ(l[2]->ColorAndOpacity(), c.SignalColorOpaque(Ch1, false));
    EXPECT_EQ(l[1]->Name(), "GignalLayer_Z2_Ch1");
    EXPECT_EQ(l[1]->ZoomZoneOfLayer(), tzz2);

    // Two zones shown Separate: zone 2 alone on the second zoom screen, first rank, normal colour; the
    // copy made for the other screen is made again.
    zones = 2;
    // The lookup returns a general handler; the cast holds because the command was added above as
    // a radio switch.
    static_cast<TRadioSwApplHandler*>(state.Root().FindHandlerOfFullMnemonic("Zooms:Display"))
        ->ChangeValueFromProgram(1);
    // The zone must be asked for again: the layer in l[1] was made for screen 2 and is replaced by
    // this call.
    TTotalSignalLayer* z2 = panel().GetZoomSignalLayer(Ch1, 2, tpkPoint, tikSimple);
    ASSERT_NE(z2, nullptr);
    EXPECT_EQ(z2->GetSignalScreen(), panel().Screen(3));
    EXPECT_EQ(z2->LayerRank(), 18);
    EXPECT_EQ(z2->ColorAndOpacity(), c.SignalColorOpaque(Ch1, false));
    EXPECT_EQ(panel().GetScrForZoom(2), 3);
    EXPECT_EQ(panel().GetZoomSignalLayer(Ch1, 3, tpkPoint, tikSimple), nullptr);  // no third zone now
}

// These rules are plain functions of the zone number or zoom screen, the zone count and the
// Separate switch, so they are checked without a panel. Combined zones pair up: of four, 1-2 and
// 3-4; of three, 1-2 and 3.
TEST(ZoomScreenLayout, WhichScreenShowsWhichZone) {
    EXPECT_EQ(NumberOfZoomScreens(2, false), 1);
    EXPECT_EQ(NumberOfZoomScreens(2, true), 2);
    // Separate makes a difference for two zones. Three zones need two screens in any case.
    EXPECT_EQ(NumberOfZoomScreens(3, true), 2);
    EXPECT_EQ(FirstZoneOnZoomScreen(2, 4, false), 3);
    EXPECT_EQ(LastZoneOnZoomScreen(1, 4, false), 2);
    EXPECT_EQ(FirstZoneOnZoomScreen(2, 2, true), 2);
    EXPECT_EQ(LastZoneOnZoomScreen(2, 3, false), 3);
    EXPECT_TRUE(ZoneOnSecondZoomScreen(3, 3, false));
    EXPECT_FALSE(ZoneOnSecondZoomScreen(2, 3, false));
    EXPECT_TRUE(ZoneOnSecondZoomScreen(2, 2, true));
    // The second zone of a shared screen differs from the zone on the second screen.
    EXPECT_TRUE(ZoneIsSecondOnItsScreen(2, 3, false));
    // Zone 3 of three is alone on the second screen and therefore first there. Zone 4 of four
    // stands behind zone 3 and is second, even with Separate on.
    EXPECT_FALSE(ZoneIsSecondOnItsScreen(3, 3, false));
    EXPECT_FALSE(ZoneIsSecondOnItsScreen(2, 2, true));
    EXPECT_TRUE(ZoneIsSecondOnItsScreen(4, 4, true));
    // A single zone needs one zoom screen, so asking what the second shows is an error and not an
    // empty answer.
    EXPECT_THROW(FirstZoneOnZoomScreen(2, 1, false), EAssertionFailed);
}

TEST_F(ScopeCRTTest, OverlaysExistOnlyOnYTScreens) {
    MakePanel();
    Format("2YT");
    // Screen 3 is a possible number that 2YT lacks, so the answer is null; number 5 below is
    // refused with an exception.
    EXPECT_EQ(panel().GetOverlayLayerOnScr(3, tpkPoint, tikGradient), nullptr);
    EXPECT_EQ(panel().OverlayLayerOf(3), nullptr);
    EXPECT_THROW(panel().GetOverlayLayerOnScr(5, tpkPoint, tikGradient), std::out_of_range);
    TTotalSignalLayer* o = panel().GetOverlayLayerOnScr(2, tpkPoint, tikGradient);
    ASSERT_NE(o, nullptr);
    // Rank 46 lies beyond the signal ranks met above, such as 18, 19 and 32.
    EXPECT_EQ(o->LayerRank(), 46);
    // The top byte is the opacity: 0x80 for the layer's own colour. The gradient ink has another
    // one, 96 % of 255, rounded to 245 or 0xF5.
    EXPECT_EQ(o->ColorAndOpacity(), 0x80FFFFFFu);
    EXPECT_TRUE(o->DBLayer());
    // The colour-grade colours with the opacity of the overlays' element (96 %).
    EXPECT_EQ(o->GradientInk()->ZoneColorWord(5), 0xF5FFFFFFu);
    panel().DestroyOverlayLayerOnScr(2);
    EXPECT_EQ(panel().OverlayLayerOf(2), nullptr);
}

TEST_F(ScopeCRTTest, InkAndPlotterFollowTheSourcesSettings) {
    MakePanel();
    exec("Displ:TraceMode PerTrace");
    exec("Displ:Ch1:Persistence IColorGrad");
    exec("Displ:Ch1:Style Vectors");
    // Colour grading overrides the style: Vectors is set, yet points are plotted. After the change
    // to variable persistence the same style setting takes effect, so the stored style was not
    // altered.
    EXPECT_EQ(InkKindOfSource(state, Ch1), tikGradient);
    EXPECT_EQ(PlotterKindOfSource(state, Ch1), tpkPoint);
    exec("Displ:Ch1:Persistence VarPersist");
    EXPECT_EQ(InkKindOfSource(state, Ch1), tikPersist);
    EXPECT_EQ(PlotterKindOfSource(state, Ch1), tpkVector);
    // The rest of the program reaches the layer through this hook, whose result has to be cast. It
    // makes the layer with the ink and plotter found from the settings.
    auto* l = static_cast<TTotalSignalLayer*>(state.Signal.Hooks.GetSignalLayer(Ch1));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->GetInkKind(), tikPersist);
    EXPECT_EQ(l->GetPlotterKind(), tpkVector);
    EXPECT_EQ(PlotterKindOfSource(state, snDB), tpkPoint);
}

TEST_F(ScopeCRTTest, APaintedSignalShowsOnItsScreen) {
    MakePanel(801, 600);
    TSignalObj& ch1 = state.Signal.YT(Ch1);
    ch1.SetKolPointsAbs(1000);
    ch1.SetArgNaTchkMain(1e-9);                                                               // 1 us over ten divisions
    for (int i = 0; i < 1000; ++i) ch1.ReVAW()[static_cast<size_t>(i)] = i == 500 ? 0.4 : 0;  // 2 divisions up
    // The values were written straight into the signal, so the status is set by hand to mark them
    // as calculated.
    state.Signal.SignalStatus.SetSigStatus(Ch1, ssCalculated);
    PaintSourceOnScreens(state, Ch1);
    TTotalSignalLayer* l = panel().GetLayerOfSignal(Ch1);
    ASSERT_NE(l, nullptr);
    int x = 0, y = 0;
    l->GetScreenCoordinatesOfSignalPoint(500, x, y);
    EXPECT_EQ(x, 375);  // point 500 of 1000 across 750 columns
    // Row 288 is the middle of the 577 rows. Eight divisions over 576 rows make 72 rows each, so
    // two divisions up is 144 rows less.
    EXPECT_EQ(y, 288 - 144);
    // Signal coordinates start at the plotting area, so the left margin of 21 is added for the
    // bitmap. The mask drops the opacity byte, which the bitmap pixel does not carry.
    EXPECT_EQ(panel().Screen(1)->Bitmap().GetSLPixels(x + 21, y), l->SignalPointsColor() & 0xFFFFFF);
}

TEST_F(ScopeCRTTest, BreakingOffKeepsTheVectorsRightOfTheLastPoint) {
    MakePanel();
    TTotalSignalLayer* l = panel().GetSignalLayer(Ch1, tpkVector, tikSimple);
    // Starts a painting of 100 points but adds only the first upTo of them, swinging between -1
    // and 1. At steps of 0.1, 50 points stop halfway and leave column 700 untouched.
    auto pass = [&](int upTo) {
        l->NewBeginSignalPainting(100, true, 1, 0, 0, 1, 0, 1, 0, 0);
        for (int i = 0; i < upTo; ++i) l->NewAddPoint_Or_NaN_OfSignal(i, i % 2 ? 1 : -1, i * 0.1);
    };
    pass(100);
    l->FinishOfSignal(0);
    int t = 0, b = 0;
    // SpanOf tells whether the column holds a vector; the limits returned in t and b are not
    // checked here.
    ASSERT_TRUE(l->VectorPlotter()->SpanOf(700, t, b));
    pass(50);
    // Breaks the pass off: the vectors of the earlier full pass stay to the right of point 49.
    // FinishOfSignal after the next short pass ends the signal properly and clears them.
    FinishAllSignalLayers(state);
    EXPECT_TRUE(l->VectorPlotter()->SpanOf(700, t, b));
    pass(50);
    l->FinishOfSignal(0);
    EXPECT_FALSE(l->VectorPlotter()->SpanOf(700, t, b));
}

TEST_F(ScopeCRTTest, PersistenceAgesOnlyWhileAcquisitionRuns) {
    // The clock source below refers to this local variable, not to the fixture's member of the
    // same name.
    std::chrono::steady_clock::time_point now{};
    state.Display.Env.Clock.SetSource([&] { return now; });
    RegisterSysControlCommands(state);
    MakePanel();
    TTotalSignalLayer* l = panel().GetSignalLayer(Ch1, tpkPoint, tikPersist);
    l->PersistInk()->PixelFades(100, 100, l->PixelIndex(100, 100));
    now += std::chrono::seconds(1);
    PersistenceTimerTick(state);  // Stop: the trace stays as it is
    // The top four bits of a pixel's word hold its age level: 0 when freshly lit, one higher after
    // each ageing.
    EXPECT_EQ(l->PersistInk()->Word(l->PixelIndex(100, 100)) >> 28, 0u);
    // The clock is not moved again: the second that went by in Stop is still due and is applied by
    // the first tick in Run.
    SetRunControlRun(state);
    PersistenceTimerTick(state);
    EXPECT_EQ(l->PersistInk()->Word(l->PixelIndex(100, 100)) >> 28, 1u);
}

// The tick ages a layer at a time and lets other work run in between (the remote clients): each layer is
// aged once, also when what ran in between dropped a layer still to come.
TEST_F(ScopeCRTTest, PersistenceTickAgesALayerAtATimeWithWorkInBetween) {
    TTotalSignalLayer *a = nullptr, *b = nullptr;
    PersistenceLayersInRun(a, b);
    a->PersistInk()->PixelFades(100, 100, a->PixelIndex(100, 100));
    b->PersistInk()->PixelFades(120, 100, b->PixelIndex(120, 100));
    now += std::chrono::seconds(1);
    int between = 0;
    PersistenceTimerTick(state, [&] { ++between; });
    // Both layers are short, one lit pixel each, so the work in between runs once for each layer.
    EXPECT_EQ(between, 2);
    EXPECT_EQ(a->PersistInk()->Word(a->PixelIndex(100, 100)) >> 28, 1u);
    EXPECT_EQ(b->PersistInk()->Word(b->PixelIndex(120, 100)) >> 28, 1u);
    now += std::chrono::seconds(1);
    // The callback drops the layer of Ch2, so b is not to be used after this tick; only a is
    // looked at.
    PersistenceTimerTick(state, [&] { panel().DestroyLayersOfSource(snCh2); });
    EXPECT_EQ(a->PersistInk()->Word(a->PixelIndex(100, 100)) >> 28, 2u);
    EXPECT_EQ(panel().GetLayerOfSignal(snCh2), nullptr);
}

// A long trace is aged in parts with the work in between run after each part, so that the clients wait
// for one part, not for the whole layer: every pixel is aged once a tick all the same, and a layer dropped
// by what ran after one of its parts ends its ageing there.
TEST_F(ScopeCRTTest, ALongTraceIsAgedInPartsWithWorkBetweenThem) {
    TTotalSignalLayer *a = nullptr, *b = nullptr;
    PersistenceLayersInRun(a, b);
    constexpr int kCols = 130, kRows = 100;  // 13,000 lit pixels: more than three parts
    for (int x = 10; x < 10 + kCols; ++x)
        for (int y = 10; y < 10 + kRows; ++y) a->PersistInk()->PixelFades(x, y, a->PixelIndex(x, y));
    b->PersistInk()->PixelFades(120, 100, b->PixelIndex(120, 100));
    // Counts the pixels of the block at exactly this level, so a pixel aged twice is missed as
    // surely as one left out.
    auto levels = [&](uint32_t level) {
        int n = 0;
        for (int x = 10; x < 10 + kCols; ++x)
            for (int y = 10; y < 10 + kRows; ++y) n += a->PersistInk()->Word(a->PixelIndex(x, y)) >> 28 == level;
        return n;
    };
    now += std::chrono::seconds(1);
    int between = 0;
    PersistenceTimerTick(state, [&] { ++between; });
    // 13,000 pixels in parts of about 4096 make four parts, and the single pixel of Ch2 adds one
    // more.
    EXPECT_GE(between, 4 + 1);
    EXPECT_EQ(levels(1u), kCols * kRows) << "every pixel of the long trace is aged once";
    EXPECT_EQ(b->PersistInk()->Word(b->PixelIndex(120, 100)) >> 28, 1u);

    now += std::chrono::seconds(1);
    between = 0;
    // Destroys the layer at the first pause only, with most of its pixels still to age. After that
    // a is gone, so levels() may not be called again.
    PersistenceTimerTick(state, [&] {
        if (++between == 1) panel().DestroyLayersOfSource(Ch1);
    });
    EXPECT_EQ(panel().GetLayerOfSignal(Ch1), nullptr);
    EXPECT_EQ(between, 2) << "the first part of Ch1, then Ch2";
    EXPECT_EQ(b->PersistInk()->Word(b->PixelIndex(120, 100)) >> 28, 2u);
}

TEST_F(ScopeCRTTest, WaitingPixelsAreComposedInPartsWithWorkBetweenThem) {
    TTotalSignalLayer *a = nullptr, *b = nullptr;
    PersistenceLayersInRun(a, b);
    TSignalScreen* s = panel().Screen(1);
    ASSERT_NE(s, nullptr);
    // Used three times. It takes a by reference, so it lights whichever layer a points to at the
    // time of the call.
    auto light = [&] {
        // A bracket nobody looked at: what follows waits to be composed.
        panel().BeginUpdate();
        panel().EndUpdate();
        for (int x = 10; x < 140; ++x)
            for (int y = 10; y < 110; ++y) a->PersistInk()->PixelFades(x, y, a->PixelIndex(x, y));
    };
    light();
    ASSERT_TRUE(s->ComposingPending());
    int between = 0;
    panel().ComposePendingInParts([&] { ++between; });
    EXPECT_FALSE(s->ComposingPending());
    EXPECT_GE(between, 3) << "13,000 pixels in parts of about 4096";
    int wrong = 0;
    // Compares each lit pixel with a fresh composition of the same point. The bitmap column
    // includes the screen's margin, the layer's does not.
    const TSLBMP& bmp = s->Bitmap();
    for (int x = 10; x < 140; ++x)
        for (int y = 10; y < 110; ++y)
            wrong += bmp.GetSLPixels(x + s->Margin(), y) != s->ComposePixel(a->PixelIndex(x, y), x, y);
    EXPECT_EQ(wrong, 0);

    // What runs between the parts may take the layers away or make the screens again.
    light();
    between = 0;
    // The layer disappears while its pixels are still waiting. The work must run on to its end
    // without it and leave nothing pending.
    panel().ComposePendingInParts([&] {
        if (++between == 1) panel().DestroyLayersOfSource(Ch1);
    });
    EXPECT_EQ(panel().GetLayerOfSignal(Ch1), nullptr);
    EXPECT_FALSE(s->ComposingPending());
    // The old layer was destroyed in the callback, so a new one is made before light() writes to a
    // again.
    a = panel().GetSignalLayer(Ch1, tpkPoint, tikPersist);
    light();
    between = 0;
    // Here the screens themselves are replaced between two parts, so s is not used afterwards and
    // screen 1 is fetched anew.
    panel().ComposePendingInParts([&] {
        if (++between == 1) panel().ClearScreens();
    });
    ASSERT_NE(panel().Screen(1), nullptr);
    EXPECT_FALSE(panel().Screen(1)->ComposingPending()) << "the screens made in between are composed as well";
}

TEST_F(ScopeCRTTest, ClearScreensFreesEveryLayer) {
    MakePanel();
    panel().GetSignalLayer(Ch1, tpkPoint, tikSimple);
    panel().GetHistLayer();
    panel().GetLabelLayer(Ch1);
    TSignalScreen* before = panel().Screen(1);
    ClearAllScreens(state);
    EXPECT_EQ(panel().GetLayerOfSignal(Ch1), nullptr);
    // Asks whether the layer exists without making it; GetLabelLayer would create one and hide the
    // result.
    EXPECT_FALSE(panel().IsLayerOfLabelIsExist(Ch1));
    ASSERT_NE(panel().Screen(1), nullptr);
    // The screens stand again right after the clearing, each with its graticule, so the count is 1
    // and not 0.
    EXPECT_EQ(panel().Screen(1)->LayerCount(), 1);  // the graticule
    (void)before;
}

TEST_F(ScopeCRTTest, SwitchingASourceOffFreesItsLayers) {
    MakePanel();
    On(snCh2);
    panel().SetDisplayScreenForSignal(snCh2, 1);
    ASSERT_NE(panel().GetSignalLayer(snCh2, tpkPoint, tikSimple), nullptr);
    // Switched off at the signal sources, with no call to the panel: the panel has to follow by
    // itself.
    state.Signal.SignalSources.SetEnablity(snCh2, false);
    EXPECT_EQ(panel().GetLayerOfSignal(snCh2), nullptr);
}

TEST_F(ScopeCRTTest, MagnifierAndZoomFrameLayers) {
    MakePanel();
    TMagnifierLayer* m = panel().GetMagnifierLayer(panel().Screen(1));
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->WithPretrig());
    // The magnifier layer also sets this mark on its screen; destroying the frame layer must take
    // back both.
    EXPECT_TRUE(panel().Screen(1)->ZoomFrameAtTheScreen());
    panel().DestroyFrameLayer(true);
    EXPECT_FALSE(panel().FrameLayerExist());
    EXPECT_FALSE(panel().Screen(1)->ZoomFrameAtTheScreen());
    // A screen with the same environment that the panel does not own. It is refused by an
    // assertion, not by a null result.
    TSignalScreen other(&state.Display.Env);
    try {
        panel().GetMagnifierLayer(&other);
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "Scr not found");
    }
    EXPECT_EQ(panel().GetZoomFrameLayer(1), nullptr);  // not in a zoom mode
    // A zoom frame needs both a zoom format and an existing zone, so the hook reports one zone
    // before the format is chosen.
    state.Signal.Hooks.GetZoomZoneCount = [] { return 1; };
    SelectZoomScreenFormat(state, 1, 0.5);
    TZoomFrameLayer* f = panel().GetZoomFrameLayer(1);
    ASSERT_NE(f, nullptr);
    // Rank 1 is far below the signal ranks from 18 on. The frame of zone 1 lies on the main
    // screen, not on the zoom screen.
    EXPECT_EQ(f->LayerRank(), 1);
    EXPECT_EQ(f->GetSignalScreen(), panel().Screen(1));
}

}  // namespace
}  // namespace zs::test

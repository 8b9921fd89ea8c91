// Mouse actions on a signal screen: selection rectangle and its popup, signal drags with their limits and
// the values they hand on, label highlighting and the trigger-label drag.
#include "SignalLayerFixture.h"

#include <vector>

#include "common/Assert.h"
#include "display/MagnifierLayer.h"
#include "signal/SignalTypes.h"

namespace zs::test {
namespace {

// Drives a screen through press, move and release and checks what it hands to the environment. The
// constructor puts one flat signal and a trigger label on the screen and replaces the
// environment's callbacks with recorders, so each test reads back calls, shifts, popup items and
// cursor. Where the press lands decides the action: on the signal it starts a drag, on the trigger
// label a level change, on empty ground a selection rectangle. A popup item is clicked only after
// the release that opened the menu.
class SignalScreenMouseTest : public SignalLayerFixture {
protected:
    SignalScreenMouseTest() {
        Kind(tpkPoint, tikSimple);
        // The second argument gives the layer its trigger label. The fixture's Begin passes false
        // there, which leaves no label to grab.
        layer->NewBeginSignalPainting(81, true, 1, 0, 0, 10, 8, 16, 0, 0);  // trigger label at row 56
        for (int i = 0; i <= 80; ++i) Add(i, 0, 10 + i);                    // row 64, columns 10..90
        layer->FinishOfSignal(0);
        env.TriggerPositionPercent = [] { return 50.0; };
        // The layer is created on the first request and handed out again until DestroyFrameLayer
        // drops it, while the counter rises on every request.
        env.GetMagnifierLayer = [this](TSignalScreen* s) {
            if (!magnifier) {
                magnifier = std::make_unique<TMagnifierLayer>(&env, "Frame_Layer", kW, kH, 0, false);
                magnifier->SetSignalScreenAndRegisterSelfInIt(s);
            }
            s->SetZoomFrameAtTheScreen(true);
            ++magnifierCalls;
            return magnifier.get();
        };
        env.DestroyFrameLayer = [this](bool) {
            scr.SetZoomFrameAtTheScreen(false);
            magnifier.reset();
        };
        env.StartFlagRegisterReading = [this] { calls.push_back("start"); };
        env.StopFlagRegisterReading = [this] { calls.push_back("stop"); };
        env.ApplySignalDragShift = [this](int sn, double v, double h) {
            calls.push_back("shift " + std::to_string(sn));
            vert = v;
            hor = h;
        };
        scr.OnShowPopup = [this](const std::vector<TPopupItem>& items, int x, int y, bool right) {
            popup = items;
            popupX = x;
            popupY = y;
            popupRight = right;
        };
        scr.OnSetCursor = [this](TCursorKind k) { cursor = k; };
    }
    // The screen belongs to the base class and outlives popup and the other members this callback
    // writes to, so the callback is detached first. The magnifier is registered with that screen
    // and goes while it still exists.
    ~SignalScreenMouseTest() override {
        scr.OnShowPopup = nullptr;
        magnifier.reset();
    }
    // Layer coordinates to the control's.
    static int X(int x) { return x + 21; }
    void Press(int x, int y) { scr.MouseDown(mbLeft, false, X(x), y); }
    void Move(int x, int y, bool shift = false) { scr.MouseMove(true, shift, X(x), y); }
    void Release(int x, int y) { scr.MouseUp(mbLeft, false, X(x), y); }

    std::unique_ptr<TMagnifierLayer> magnifier;
    int magnifierCalls = 0;
    std::vector<std::string> calls;
    // Starting at 99 makes a shift of 0 proof that the callback ran.
    double vert = 99, hor = 99;
    std::vector<TPopupItem> popup;
    int popupX = 0, popupY = 0;
    bool popupRight = false;
    TCursorKind cursor = crDefault;
};

TEST_F(SignalScreenMouseTest, ASelectionShowsTheMagnifierOnlyWhenLargeEnough) {
    Press(30, 20);
    EXPECT_TRUE(scr.ZoomFrameDraggingMode());
    Move(33, 60);  // 3 x 40: too thin
    EXPECT_EQ(magnifierCalls, 0);
    Move(40, 30);  // 10 x 10, sum 20
    // Stops the test here on failure, because the next checks dereference the magnifier.
    ASSERT_EQ(magnifierCalls, 1);
    EXPECT_EQ(magnifier->Left(), 30);
    EXPECT_EQ(magnifier->BottomRow(), 30);
    Release(40, 30);
    ASSERT_FALSE(popup.empty());
    EXPECT_EQ(popup.front().Name, "zfiScaleXY");
    EXPECT_TRUE(popup.front().Default);
    EXPECT_EQ(popup.back().Name, "zfiCancel");
    EXPECT_EQ(popupX, X(40) + 5);
    EXPECT_EQ(popupY, 0);
    EXPECT_FALSE(popupRight);
    EXPECT_EQ(magnifier, nullptr);  // removed once the menu shows
    // "Zoom n" is offered up to one past the zones.
    for (const TPopupItem& i : popup) {
        if (i.Name == "zfiZoom1") {
            EXPECT_TRUE(i.Enabled);
        }
        if (i.Name == "zfiZoom2") {
            EXPECT_FALSE(i.Enabled);
        }
    }
}

TEST_F(SignalScreenMouseTest, ThePopupActsOnTheRectangleInScreenQuanta) {
    uint16_t set = 0;
    int mode = -1;
    double h = 0, b = 0, w = 0, l = 0;
    env.ScaleSignalsToFrame = [&](uint16_t s, int m, double hh, double bb, double ww, double ll) {
        set = s;
        mode = m;
        h = hh;
        b = bb;
        w = ww;
        l = ll;
    };
    Press(40, 30);
    Move(30, 20);
    Release(30, 20);  // dragged right to left
    EXPECT_TRUE(popupRight);
    EXPECT_EQ(popupX, X(30) - 3);
    // The magnifier went when the menu opened, so the click works from the rectangle the screen
    // kept.
    scr.ZoomPopUpItemClick("zfiScaleX");
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(set, 1u);  // Ch1
    // The 100 column steps span 4000 quanta, 40 each: left column 30 gives 1200 and the width of
    // 10 gives 400. The 128 row steps span 1024, 8 each, counted from the bottom: row 30 gives
    // (128 - 30) x 8 = 784, and the height of 10 gives 80. The corners are put in order first,
    // since this drag ran backwards.
    EXPECT_DOUBLE_EQ(l, 1200 / 4000.0);
    EXPECT_DOUBLE_EQ(w, 400 / 4000.0);
    EXPECT_DOUBLE_EQ(b, 784 / 1024.0);
    EXPECT_DOUBLE_EQ(h, 80 / 1024.0);
    EXPECT_THROW(scr.ZoomPopUpItemClick("zfiNonsense"), EAssertionFailed);
    scr.ZoomPopUpItemClick("zfiCancel");
}

TEST_F(SignalScreenMouseTest, HistogramsComeFromTheSignalInsideTheRectangle) {
    std::vector<int> sources;
    env.SetHistogramFromScreen = [&](int sn, int, int, int, int, bool) { sources.push_back(sn); };
    // Rows 10 to 30 miss the signal on row 64; the second rectangle, rows 50 to 70, encloses it.
    // Both presses land off the signal, otherwise they would start a drag.
    Press(20, 10);
    Move(40, 30);
    Release(40, 30);
    scr.ZoomPopUpItemClick("zfiVertHist");
    EXPECT_TRUE(sources.empty());  // no signal point inside: nothing to build
    Press(20, 50);
    Move(40, 70);
    Release(40, 70);
    scr.ZoomPopUpItemClick("zfiHorHist");
    EXPECT_EQ(sources, std::vector<int>{Ch1});
}

TEST_F(SignalScreenMouseTest, ASignalDragIsLimitedAndHandedOnAsFractions) {
    Press(50, 64);
    EXPECT_EQ(scr.MouseCapturedLayer(), layer.get());
    EXPECT_EQ(calls, std::vector<std::string>{"start"});
    EXPECT_TRUE(env.SignalDragInProgress);
    // The trigger point may not leave the screen: 50 % of 99 columns.
    EXPECT_EQ(scr.RightDragLimits(), 50);
    EXPECT_EQ(scr.LeftDragLimits(), -1);
    ASSERT_FALSE(scr.DublBMP().empty());
    // The drag image is indexed row by row over the whole control width, so the column includes
    // the 21 pixels of left margin.
    EXPECT_EQ(scr.DublBMP()[static_cast<size_t>(64 * scr.Width() + X(50))], 1);
    Move(80, 66);  // mostly horizontal: horizontal only
    EXPECT_EQ(scr.DublImgX(), 30);
    EXPECT_EQ(scr.DublImgY(), 0);
    Move(200, 64);
    EXPECT_EQ(scr.DublImgX(), 50);
    Release(200, 64);
    // The shift is handed on before flag reading stops, and only once, at the release.
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "shift 0", "stop"}));
    // The pointer moved 150 columns but the limit holds the shift at 50. Of 99 columns that is 50
    // x 4000 / 99 = 2020.2, handed on as 2020 whole quanta.
    EXPECT_DOUBLE_EQ(hor, 2020 / 4000.0);
    EXPECT_DOUBLE_EQ(vert, 0);
    EXPECT_TRUE(scr.DublBMP().empty());
    EXPECT_FALSE(env.SignalDragInProgress);
}

TEST_F(SignalScreenMouseTest, AVerticalDragAndOneThatDoesNotMove) {
    Press(50, 64);
    // A press and release on the spot still hands on a shift, of zero both ways.
    Release(50, 64);
    EXPECT_DOUBLE_EQ(hor, 0);
    EXPECT_DOUBLE_EQ(vert, 0);
    Press(50, 64);
    // 2 columns against 32 rows makes the drag vertical only, so the 2 columns are dropped. 32 of
    // 128 rows is a quarter, negative because down lowers the signal.
    Move(52, 96);
    Release(52, 96);
    EXPECT_DOUBLE_EQ(hor, 0);
    EXPECT_DOUBLE_EQ(vert, -0.25);  // a quarter of the screen down
}

TEST_F(SignalScreenMouseTest, LabelsHighlightUnderTheMouseAndTheTriggerLabelDrags) {
    scr.MouseMove(false, false, 21 - 6, 64);  // over the zero label's arrow
    EXPECT_TRUE(layer->ZeroSelected());
    EXPECT_EQ(cursor, crSizeNS);
    scr.MouseMove(false, false, X(50), 10);
    EXPECT_FALSE(layer->ZeroSelected());
    // Column 101 is the first one right of the plotting area, where the label's arrow has its
    // point.
    scr.MouseMove(false, false, X(kW), 56);  // over the trigger label
    EXPECT_TRUE(layer->TrigSelected());
    scr.MouseLeave();
    EXPECT_FALSE(layer->TrigSelected());

    int channel = -1;
    double level = 0;
    env.SetTriggerLevel = [&](int c, double v) {
        channel = c;
        level = v;
    };
    // The grab offset of two rows is kept through the drag: the pointer at row 42 puts the label
    // at row 40, and 64 - 40 gives level 24. The level is set during the move, before the button
    // is released.
    scr.MouseDown(mbLeft, false, X(kW), 58);  // two rows below the label's row
    EXPECT_TRUE(calls.empty());               // not a signal drag
    scr.MouseMove(true, false, X(kW), 42);
    EXPECT_EQ(channel, 0);
    EXPECT_DOUBLE_EQ(level, 24);  // the label to row 40
    scr.MouseUp(mbLeft, false, X(kW), 42);
}

TEST_F(SignalScreenMouseTest, NothingHappensOnTheXYScreen) {
    scr.SetXY(true);
    // Control column 50 is layer column 29, and row 64 carries the signal there, so on a YT screen
    // this same press would start a drag.
    scr.MouseDown(mbLeft, false, 50, 64);
    EXPECT_EQ(scr.MouseCapturedLayer(), nullptr);
    EXPECT_FALSE(scr.ZoomFrameDraggingMode());
    scr.MouseUp(mbLeft, false, 50, 64);
    EXPECT_TRUE(calls.empty());
}

TEST_F(SignalScreenMouseTest, AZoomScreenOffersTheExtraZoomsOfItsZones) {
    scr.SetZoomScrNr(1);
    env.ZoomZoneCount = [] { return 2; };
    std::vector<std::pair<int, int>> refined;
    env.RefineZoneFromRectangle = [&](int screen, int zone, double, double, double, double) {
        refined.push_back({screen, zone});
    };
    Press(20, 10);
    Move(40, 30);
    Release(40, 30);
    // Guards the two indexed reads below. With two zones reported, the zone items lead the menu.
    ASSERT_GE(popup.size(), 2u);
    EXPECT_EQ(popup[0].Name, "zfiZoomExtraZoom1");
    EXPECT_EQ(popup[1].Name, "zfiZoomExtraZoom2");
    scr.ZoomPopUpItemClick("zfiZoomExtraZoom2");
    // The pair is the zoom screen's number, then the zone number taken from the clicked item.
    EXPECT_EQ(refined, (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_FALSE(magnifier && magnifier->WithPretrig());
}

}  // namespace
}  // namespace zs::test

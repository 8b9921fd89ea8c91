// Layers on a signal screen: registration and blending order, the pixel blend with its early stop, and
// the base layer's rules.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/Assert.h"
#include "display/DisplayEnv.h"
#include "display/ScreenLayer.h"
#include "display/SignalScreen.h"

namespace zs::test {
namespace {

// A layer that answers one colour everywhere inside and counts how often it was asked.
class ProbeLayer : public TScreenLayer {
public:
    ProbeLayer(TDisplayEnv* env, int rank, uint32_t word)
        : TScreenLayer(env, "probe", 20, 10, rank, false), FWord(word) {}
    uint32_t GetColorOfPoint(int, int x, int) const override {
        ++Asked;
        return x > 0 && x < FXLast ? FWord : 0;
    }
    mutable int Asked = 0;

private:
    uint32_t FWord;
};

class CompositorTest : public ::testing::Test {
protected:
    CompositorTest() {
        scr.SetDimensionAndScreenColor(0, 0, 20 + 36, 10);
        scr.SetGraticleWidth(20);
        scr.OnUpdateRect = [this](int, int, int, int) { ++copies; };
    }
    uint32_t At(int x, int y) { return scr.ComposePixel(x * 10 + y, x, y); }

    TDisplayEnv env;
    TSignalScreen scr{&env};
    int copies = 0;
};

TEST_F(CompositorTest, WithoutLayersAPixelShowsTheBackground) {
    scr.SetColor(0x00203040);
    EXPECT_EQ(At(5, 5), 0x203040u);
}

TEST_F(CompositorTest, BlendFromTheFrontWithOpacity) {
    scr.SetColor(0x0000FF);  // red background
    ProbeLayer half(&env, 20, ColorWordOf(0xFFFFFF, 128));
    half.SetSignalScreenAndRegisterSelfInIt(&scr);
    // White at 128 over red: roughly the mean of the two.
    EXPECT_EQ(At(5, 5), 0x8080FFu);
    ProbeLayer opaque(&env, 30, ColorWordOf(0x00FF00, 255));
    opaque.SetSignalScreenAndRegisterSelfInIt(&scr);
    // Half white over opaque green: the background no longer shows.
    EXPECT_EQ(At(5, 5), 0x80FF80u);
}

TEST_F(CompositorTest, AnOpaqueFrontLayerStopsTheBlend) {
    ProbeLayer front(&env, 5, ColorWordOf(0x112233, 255));
    ProbeLayer behind(&env, 40, ColorWordOf(0xFFFFFF, 255));
    behind.SetSignalScreenAndRegisterSelfInIt(&scr);
    front.SetSignalScreenAndRegisterSelfInIt(&scr);
    behind.Asked = front.Asked = 0;
    EXPECT_EQ(At(5, 5), 0x112233u);
    EXPECT_EQ(front.Asked, 1);
    EXPECT_EQ(behind.Asked, 0);
    // Where the front layer has nothing, the one behind shows.
    EXPECT_EQ(At(0, 5), 0x000000u);
}

TEST_F(CompositorTest, LowerRanksAreInFrontAndTheExtraLayerBeforeAll) {
    ProbeLayer a(&env, 30, ColorWordOf(0x0000FF, 255));
    ProbeLayer b(&env, 18, ColorWordOf(0x00FF00, 255));
    ProbeLayer c(&env, 47, ColorWordOf(0xFF0000, 255));
    a.SetSignalScreenAndRegisterSelfInIt(&scr);
    c.SetSignalScreenAndRegisterSelfInIt(&scr);
    b.SetSignalScreenAndRegisterSelfInIt(&scr);
    ASSERT_EQ(scr.LayerCount(), 3);
    EXPECT_EQ(scr.LayerRec(0).LayerRank, 18);
    EXPECT_EQ(scr.LayerRec(1).Name, "Дата Базе");
    EXPECT_EQ(scr.LayerRec(2).Name, "Шкала");
    EXPECT_EQ(At(5, 5), 0x00FF00u);
    scr.SetExtraLayer(47);
    EXPECT_EQ(scr.LayerRec(0).LayerRank, 47);
    EXPECT_EQ(At(5, 5), 0xFF0000u);
    // The whole screen was recomposed on the change.
    EXPECT_EQ(scr.Bitmap().GetSLPixels(21 + 5, 5), 0xFF0000u);
}

TEST_F(CompositorTest, ARankIsRegisteredOnceAndRemovedOnce) {
    ProbeLayer a(&env, 30, 0);
    ProbeLayer b(&env, 30, 0);
    a.SetSignalScreenAndRegisterSelfInIt(&scr);
    try {
        b.SetSignalScreenAndRegisterSelfInIt(&scr);
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "Bad Layer Add/Subtract");
    }
    EXPECT_THROW(scr.Register_Unregister_Layer(31, nullptr), EAssertionFailed);
    a.UnRegisterSelfFromScreen();
    EXPECT_EQ(scr.LayerCount(), 0);
    EXPECT_FALSE(a.Registered());
}

TEST_F(CompositorTest, BaseLayerRules) {
    TScreenLayer l(&env, "base", 20, 10, 20, false);
    for (int x = 0; x < 20; ++x) l.GetExistPoints()[x * 10 + 3] = 1;
    try {
        l.SetLayerColorAndOpacity(0xFF00FF00);
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "SetLayerColorAndOpacity Must be after SetSignalScreenAndRegisterSelfInIt");
    }
    TScreenLayer colourless(&env, "none", 20, 10, 21, false);
    colourless.GetExistPoints()[5 * 10 + 3] = 1;
    EXPECT_EQ(colourless.GetColorOfPoint(5 * 10 + 3, 5, 3), 0u);

    TScreenLayer fresh(&env, "fresh", 20, 10, 22, false);
    fresh.SetSignalScreenAndRegisterSelfInIt(&scr);
    fresh.GetExistPoints()[0 * 10 + 3] = fresh.GetExistPoints()[19 * 10 + 3] = fresh.GetExistPoints()[7 * 10 + 3] = 1;
    fresh.SetLayerColorAndOpacity(0xFF00FF00);
    EXPECT_EQ(fresh.GetColorOfPoint(3, 0, 3), 0u);
    EXPECT_EQ(fresh.GetColorOfPoint(19 * 10 + 3, 19, 3), 0u);
    EXPECT_EQ(fresh.GetColorOfPoint(7 * 10 + 3, 7, 3), 0xFF00FF00u);
    EXPECT_DOUBLE_EQ(fresh.ScrAbscissa_To_X_0_1(0), 1.0 / 19);
    EXPECT_DOUBLE_EQ(fresh.ScrAbscissa_To_X_0_1(19), 18.0 / 19);
    EXPECT_DOUBLE_EQ(fresh.ScrOrdinata_To_Y_0_1(9), 1 - 8.0 / 9);

    // Re-registering on the same screen and re-colouring with the same colour touch nothing.
    copies = 0;
    fresh.SetSignalScreenAndRegisterSelfInIt(&scr);
    fresh.SetLayerColorAndOpacity(0xFF00FF00);
    EXPECT_EQ(copies, 0);
    fresh.SetLayerColorAndOpacity(0xFF0000FF);
    EXPECT_EQ(copies, 1);

    TScreenLayer loose(&env, "loose", 20, 10, 23, false);
    try {
        loose.UnRegisterSelfFromScreen();
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "Screen Undefined???????");
    }
}

TEST_F(CompositorTest, ChangesWaitForTheNextLookOnceABracketEndedUnseen) {
    ProbeLayer p(&env, 20, ColorWordOf(0x00FF00, 255));
    p.SetSignalScreenAndRegisterSelfInIt(&scr);
    // Looked at after every change: each change is composed at once.
    scr.Bitmap();
    p.Asked = 0;
    p.RefreshPixel(4 * 10 + 2, 4, 2);
    EXPECT_EQ(p.Asked, 1);
    EXPECT_FALSE(scr.ComposingPending());

    // A bracket ends and nobody looks: the changes after it wait, each pixel composed once at the next look.
    scr.BeginUpdate();
    scr.EndUpdate();
    p.Asked = 0;
    copies = 0;
    for (int i = 0; i < 3; ++i) p.RefreshPixel(5 * 10 + 3, 5, 3);
    p.RefreshPixel(6 * 10 + 4, 6, 4);
    // The window still hears of every change at once.
    EXPECT_EQ(copies, 4);
    EXPECT_EQ(p.Asked, 0);
    EXPECT_TRUE(scr.ComposingPending());
    const TSLBMP& b = scr.Bitmap();
    EXPECT_EQ(p.Asked, 2);
    EXPECT_EQ(b.GetSLPixels(5 + scr.Margin(), 3), 0x00FF00u);
    EXPECT_EQ(b.GetSLPixels(6 + scr.Margin(), 4), 0x00FF00u);
    EXPECT_TRUE(scr.ComposesAtOnce());

    // A fill of the whole screen covers what was still waiting, as it covered it when it was drawn.
    scr.BeginUpdate();
    scr.EndUpdate();
    p.RefreshPixel(7 * 10 + 5, 7, 5);
    scr.FillScrWithDefaultColor();
    EXPECT_EQ(scr.Bitmap().GetSLPixels(7 + scr.Margin(), 5), scr.Color());
}

TEST_F(CompositorTest, ALayerOutlivingItsScreenNoLongerReachesIt) {
    auto s = std::make_unique<TSignalScreen>(&env);
    s->SetDimensionAndScreenColor(0, 0, 56, 10);
    TScreenLayer l(&env, "l", 20, 10, 20, false);
    l.SetSignalScreenAndRegisterSelfInIt(s.get());
    s.reset();
    EXPECT_FALSE(l.Registered());
    l.GetExistPoints()[55] = 1;
    l.ClearMe();  // must not touch the freed screen
    SUCCEED();
}

}  // namespace
}  // namespace zs::test

// The signal layer: where values and times land (clamping, missing points), point counts, dot sizes,
// when a pass clears the layer, kinds, and the zero and trigger labels.
#include "SignalLayerFixture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "common/Assert.h"
#include "signal/SignalTypes.h"

namespace zs::test {
namespace {

class SignalLayerTest : public SignalLayerFixture {
protected:
    SignalLayerTest() { Kind(tpkPoint, tikSimple); }
    std::pair<int, int> Where(int i) const {
        int x = 0, y = 0;
        layer->GetScreenCoordinatesOfSignalPoint(i, x, y);
        return {x, y};
    }
};

TEST_F(SignalLayerTest, AMissingPointIsNotDrawnAndTakesAwayWhatItsIndexHad) {
    Pass({{10, 0}, {20, 0}});
    EXPECT_EQ(Count(20, 64), 1);
    for (double missing : {NoPointValue, static_cast<double>(-std::numeric_limits<float>::max()), std::nan("")}) {
        Pass({{10, 0}, {20, missing}});
        EXPECT_EQ(Count(20, 64), 0);
        EXPECT_EQ(Where(1), (std::pair{20, 0}));
        Pass({{10, 0}, {20, 0}});
    }
}

TEST_F(SignalLayerTest, ValuesOffTheScreenSitOnItsFirstOrLastPlottingRow) {
    Pass({{10, 1e6}, {20, -1e6}, {30, 1e300}, {40, -std::numeric_limits<double>::infinity()}});
    EXPECT_EQ(Where(0).second, 1);
    EXPECT_EQ(Where(1).second, kH - 2);
    EXPECT_EQ(Where(2).second, 1);
    EXPECT_EQ(Where(3).second, kH - 2);
}

TEST_F(SignalLayerTest, TimesJustOffTheLeftEdgeAreDrawnInColumnOneFarOnesNot) {
    Pass({{-0.4, 0}, {300, 0}, {99.3, 0}, {-1e300, 0}, {std::nan(""), 0}});
    EXPECT_EQ(Where(0).first, 1);
    EXPECT_EQ(Count(1, 64), 1);
    EXPECT_EQ(Where(1).first, -100);  // 200 columns past the right edge: not drawn
    EXPECT_EQ(Where(2).first, 99);
    EXPECT_EQ(Where(3).first, -100);
    EXPECT_EQ(Where(4).first, -100);
}

TEST_F(SignalLayerTest, TwoPointsOnOnePixelCountTwice) {
    Pass({{10, 0}, {10, 0}});
    EXPECT_EQ(Count(10, 64), 2);
    Pass({{10, 0}, {11, 0}});
    EXPECT_EQ(Count(10, 64), 1);
    EXPECT_EQ(Colour(10, 64), layer->SignalPointsColor());
}

TEST_F(SignalLayerTest, PointIndexesAreLimited) {
    Begin(1);
    EXPECT_THROW(Add(kMaxLayerPoints, 0, 10), std::out_of_range);
    EXPECT_THROW(Add(-1, 0, 10), std::out_of_range);
    EXPECT_NO_THROW(Add(kMaxLayerPoints - 1, 0, 10));
}

TEST_F(SignalLayerTest, BigDotsOnlyWhileThereAreFewPointsPerPixel) {
    auto big = std::make_unique<TTotalSignalLayer>(&env, "SignalLayer_Ch2", 401, kH, 19, false);
    big->SetEnPoint3x3(true);
    big->ChangeKindOfSignalLayer(tpkPoint, 2, tikSimple, 0);
    big->NewBeginSignalPainting(100, false, 1, 0, 0, 10, 0, 16, 0, 0);
    EXPECT_TRUE(big->Point3x3());
    big->NewAddPoint_Or_NaN_OfSignal(0, 0, 50);  // column 200
    for (int x = 199; x <= 201; ++x)
        for (int y = 63; y <= 65; ++y) EXPECT_EQ(big->Word(big->PixelIndex(x, y)), 1u) << x << "," << y;
    big->NewAddPoint_Or_NaN_OfSignal(0, -1, 50);  // one row down: the shared pixels stay
    EXPECT_EQ(big->Word(big->PixelIndex(200, 63)), 0u);
    EXPECT_EQ(big->Word(big->PixelIndex(200, 66)), 1u);
    big->NewBeginSignalPainting(200, false, 1, 0, 0, 10, 0, 16, 0, 0);
    EXPECT_FALSE(big->Point3x3());
    EXPECT_EQ(big->Word(big->PixelIndex(200, 66)), 0u);  // a change of dot size starts afresh
}

TEST_F(SignalLayerTest, ADotSizeChangeAloneStartsAfresh) {
    auto big = std::make_unique<TTotalSignalLayer>(&env, "SignalLayer_Ch2", 401, kH, 19, false);
    big->SetEnPoint3x3(true);
    big->ChangeKindOfSignalLayer(tpkPoint, 2, tikSimple, 0);
    big->NewBeginSignalPainting(200, false, 2, 0, 0, 10, 0, 16, 0, 0);  // 100 points a screen: big dots
    big->NewAddPoint_Or_NaN_OfSignal(0, 0, 50);
    ASSERT_EQ(big->Word(big->PixelIndex(199, 63)), 1u);
    big->NewBeginSignalPainting(200, false, 1, 0, 0, 10, 0, 16, 0, 0);  // same points, now small dots
    big->NewAddPoint_Or_NaN_OfSignal(0, -1, 50);
    EXPECT_EQ(big->Word(big->PixelIndex(199, 63)), 0u);  // no square left behind
    EXPECT_EQ(big->Word(big->PixelIndex(200, 65)), 1u);
}

TEST_F(SignalLayerTest, APassClearsTheLayerOnlyWhenTheTimeAxisOrLengthChanged) {
    Pass({{10, 0}, {20, 0}});
    Begin(2, false, 10);
    EXPECT_EQ(Count(10, 64), 1);
    Begin(2, false, 10 + 1e-12);
    EXPECT_EQ(Count(10, 64), 0);
    Pass({{10, 0}, {20, 0}});
    Begin(3);
    EXPECT_EQ(Count(10, 64), 0);
}

TEST_F(SignalLayerTest, VectorsWithColourGradingAreRefused) {
    try {
        Kind(tpkVector, tikGradient);
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "Недопустимая комбинация");
    }
    EXPECT_EQ(layer->GetPlotterKind(), tpkPoint);
    EXPECT_EQ(layer->GetInkKind(), tikSimple);
}

TEST_F(SignalLayerTest, ClearingMarksTheSignalForRepainting) {
    std::vector<std::pair<int, int>> marked;
    env.MarkSignalForRepaint = [&](int sn, int z) { marked.push_back({sn, z}); };
    layer->ClearMe();
    EXPECT_EQ(marked, (std::vector<std::pair<int, int>>{{0, 0}}));
    layer.reset();  // freeing it marks it too
    EXPECT_EQ(marked.size(), 2u);
    env.MarkSignalForRepaint = nullptr;
}

TEST_F(SignalLayerTest, ZeroLabelSitsOnTheZeroRowInTheLeftMargin) {
    Begin(1);
    // Ch1: C, 1 and the arrow, right-aligned in the 21 columns; the arrow's shaft on row 64.
    EXPECT_EQ(layer->GetZeroY(), 64);
    EXPECT_TRUE(layer->IsThereZeroImage(-6, 64));  // arrow column 0x10
    EXPECT_FALSE(layer->IsThereZeroImage(-6, 63));
    EXPECT_TRUE(layer->IsThereZeroImage(-4, 62));  // 0x54: rows 62, 64, 66
    EXPECT_TRUE(layer->IsThereZeroImage(-4, 66));
    EXPECT_FALSE(layer->IsThereZeroImage(-4, 65));
    EXPECT_TRUE(layer->IsThereZeroImage(-17, 64));  // C: 0x3C in the first column after its gap
    EXPECT_FALSE(layer->IsThereZeroImage(-18, 64));
    EXPECT_EQ(Colour(-6, 64), 0xFF00FFFFu);
    // Highlighted: inverse video over the ten rows around it.
    layer->PaintZero(true, TTotalSignalLayer::kKeepRow);
    EXPECT_FALSE(layer->IsThereZeroImage(-6, 64));
    EXPECT_TRUE(layer->IsThereZeroImage(-6, 63));
    EXPECT_TRUE(layer->IsThereZeroImage(-6, 60));
    EXPECT_FALSE(layer->IsThereZeroImage(-6, 59));
    // The zero line above the screen: the arrow points up near the top.
    layer->NewBeginSignalPainting(1, false, 1, 0, 0, 10, 0, 16, -5, 0);
    EXPECT_EQ(layer->GetZeroY(), -3);
    layer->NewBeginSignalPainting(1, false, 1, 0, 0, 10, 0, 16, 5, 0);
    EXPECT_EQ(layer->GetZeroY(), -2);
    EXPECT_TRUE(layer->IsThereZeroImage(-4, 8 - 7));  // the up arrow's shaft 0xFF spans rows 1..8
    layer->SuppressZeroLabel(true);
    Begin(1);
    EXPECT_FALSE(layer->IsThereZeroImage(-4, 1));
}

TEST_F(SignalLayerTest, TriggerLabelAndItsDrag) {
    double level = 0;
    int channel = -1;
    env.SetTriggerLevel = [&](int c, double v) {
        channel = c;
        level = v;
    };
    layer->NewBeginSignalPainting(1, true, 1, 0, 0, 10, 8, 16, 0, 0);  // level 8: row 56
    EXPECT_EQ(layer->GetTrigY(), 56);
    EXPECT_TRUE(layer->IsThereTriggerImage(kW - 1 + 1, 56));  // the arrow's point
    layer->MoveTriggerLabel(56);
    EXPECT_EQ(channel, -1);
    layer->MoveTriggerLabel(40);
    EXPECT_EQ(channel, 0);
    EXPECT_DOUBLE_EQ(level, 24);
    layer->NewBeginSignalPainting(1, true, 1, 0, 0, 10, 100, 16, 0, 0);
    EXPECT_EQ(layer->GetTrigY(), -2);
    layer->NewBeginSignalPainting(1, false, 1, 0, 0, 10, 100, 16, 0, 0);
    EXPECT_EQ(layer->GetTrigY(), -1);
    EXPECT_FALSE(layer->IsThereTriggerImage(kW - 1 + 1, 4));
}

TEST_F(SignalLayerTest, FadingTheLiveGraphLeavesATraceWithPersistence) {
    Kind(tpkPoint, tikPersist);
    Pass({{10, 0}, {20, 0}});
    layer->FadeLiveGraph();
    EXPECT_EQ(Count(10, 64), 0);
    EXPECT_EQ(Colour(10, 64), layer->PersistInk()->PersistColor(0));
    EXPECT_EQ(Where(0), (std::pair{0, 0}));
    Kind(tpkPoint, tikSimple);
    Pass({{10, 0}, {20, 0}});
    layer->FadeLiveGraph();
    EXPECT_EQ(Colour(10, 64), 0u);
}

TEST_F(SignalLayerTest, XYPointsUseTheXSourceForTheColumn) {
    TSignalScreen xy(&env);
    xy.SetXY(true);
    xy.SetDimensionAndScreenColor(0, 0, 129, 129);
    TTotalSignalLayer l(&env, "XY-SignalLayer", 129, 129, 18, true);
    l.SetSignalOfLayer(snXY);
    l.SetSignalScreenAndRegisterSelfInIt(&xy);
    l.ChangeKindOfSignalLayer(tpkPoint, 2, tikSimple, 0);
    l.BeginXY_SignalPainting(2, 0, 0, 16, 2, 0, 0, 16);
    l.Add_XY_PointOfSignal(0, 10, 0, 20);  // row 54, column 128 - (64 - 20) = 84
    int x = 0, y = 0;
    l.GetScreenCoordinatesOfSignalPoint(0, x, y);
    EXPECT_EQ(x, 84);
    EXPECT_EQ(y, 54);
    EXPECT_EQ(l.Word(l.PixelIndex(84, 54)), 1u);
    l.Add_XY_PointOfSignal(1, 1e9, 1, -1e9);  // clamped into the square
    l.GetScreenCoordinatesOfSignalPoint(1, x, y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
}

// A run of points handed over at once lands where the same points one by one land: the same counts in
// every pixel, the same picture, pass after pass, for every kind of layer, with gaps, values off the screen
// and times off its edges among the points, inside a screen's update bracket as the acquisition paints.
TEST(SignalLayerRuns, ARunOfPointsPaintsWhatThePointsOneByOnePaint) {
    struct TSide {
        std::chrono::steady_clock::time_point now{};
        TDisplayEnv env;
        TSignalScreen scr{&env};
        std::unique_ptr<TTotalSignalLayer> layer;
        TSide(TPlotterKind p, TInkKind i) {
            env.Clock.SetSource([this] { return now; });
            env.Clock.Start();
            scr.SetDimensionAndScreenColor(0, 0, 137, 129);
            scr.SetGraticleWidth(101);
            layer = std::make_unique<TTotalSignalLayer>(&env, "SignalLayer_Ch1", 101, 129, 18, false);
            layer->SetSignalOfLayer(0);
            layer->SetSignalScreenAndRegisterSelfInIt(&scr);
            layer->SetLayerColorAndOpacity(0xFF00FFFF);
            layer->ChangeKindOfSignalLayer(p, 3.2, i, 0.5);
        }
    };
    struct TCase {
        TPlotterKind Plotter;
        TInkKind Ink;
        int Points;
    };
    for (const TCase c :
         {TCase{tpkPoint, tikSimple, 400}, TCase{tpkPoint, tikPersist, 400}, TCase{tpkPoint, tikGradient, 400},
          TCase{tpkVector, tikSimple, 400}, TCase{tpkVector, tikPersist, 400}, TCase{tpkPoint, tikSimple, 20}}) {
        SCOPED_TRACE(::testing::Message() << "plotter " << c.Plotter << ", ink " << c.Ink << ", " << c.Points);
        TSide one(c.Plotter, c.Ink), run(c.Plotter, c.Ink);
        uint32_t seed = 12345;
        // Times from a little before the left edge to a little past the right one.
        const double spacing = 104.0 / c.Points, first = -3 * spacing;
        for (int pass = 0; pass < 6; ++pass) {
            std::vector<double> v(static_cast<size_t>(c.Points));
            for (int i = 0; i < c.Points; ++i) {
                seed = seed * 1664525u + 1013904223u;
                const int r = static_cast<int>(seed >> 24);
                v[static_cast<size_t>(i)] = r < 6    ? NoPointValue
                                            : r < 10 ? (r & 1 ? 500.0 : -500.0)
                                                     : 30 * std::sin(i * 0.05 + pass) + (r % 7);
            }
            for (TSide* s : {&one, &run}) {
                s->now += std::chrono::milliseconds(40);
                s->env.Clock.Tick();
                s->layer->NewBeginSignalPainting(c.Points, false, 1, 0, 0, 10, 0, 16, 0, 0);
                s->scr.BeginUpdate();
            }
            // In pieces, as the reads hand them over.
            for (int from = 0; from < c.Points; from += 37) {
                const int to = std::min(c.Points, from + 37);
                for (int i = from; i < to; ++i)
                    one.layer->NewAddPoint_Or_NaN_OfSignal(i, v[static_cast<size_t>(i)], i * spacing + first);
                run.layer->NewAddPoints(from, to, v.data(), spacing, first);
            }
            for (TSide* s : {&one, &run}) {
                s->scr.EndUpdate();
                s->layer->FinishOfSignal(0);
            }
            // Every word of every pixel: the live counts and the ink's words beside them.
            const int words = (one.layer->PixelIndex(100, 128) + 1) * one.layer->WordsPerPixel();
            const std::vector<uint32_t> a(one.layer->GetExistPoints(), one.layer->GetExistPoints() + words);
            const std::vector<uint32_t> b(run.layer->GetExistPoints(), run.layer->GetExistPoints() + words);
            ASSERT_EQ(a, b) << "pass " << pass;
            const TSLBMP& pa = one.scr.Bitmap();
            const TSLBMP& pb = run.scr.Bitmap();
            ASSERT_TRUE(std::equal(pa.Bits(), pa.Bits() + pa.Width() * pa.Height(), pb.Bits())) << "pass " << pass;
        }
    }
}

// A run that reaches past the points a layer holds is refused at its first point outside, as that point
// alone would be, with the points before it painted.
TEST_F(SignalLayerTest, ARunPastTheLastPointIndexIsRefusedWhereItLeaves) {
    Begin(4);
    const std::vector<double> v(250010, 20.0);
    EXPECT_THROW(layer->NewAddPoints(249998, 250002, v.data(), 0, 50), std::out_of_range);
    EXPECT_EQ(Count(50, 44), 2);
}

}  // namespace
}  // namespace zs::test

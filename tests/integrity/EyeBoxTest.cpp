// The eye geometry helpers and the parameter formulas whose arguments can leave the defined range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "integrity/EyeBox.h"
#include "integrity/EyeParams.h"

namespace zs {
namespace {

TEST(EyeBoxTest, BandAroundACell) {
    struct Case {
        double v;
        int lo, hi;
    };
    for (const Case& c : {Case{1000.1, 992, 1008}, Case{1000.5, 993, 1008}, Case{999.9, 992, 1008}}) {
        int lo = 0, hi = 0;
        BandAround(c.v, lo, hi);
        EXPECT_EQ(lo, c.lo) << c.v;
        EXPECT_EQ(hi, c.hi) << c.v;
    }
}

TEST(EyeBoxTest, TheEyeWindowAndTheBoundLinesLieBetweenTheBounds) {
    TEyeDefinition d;
    int x1 = 0, x2 = 0;
    EyeWindowColumns(d, 500, 2500, x1, x2);
    EXPECT_EQ(x1, 1300);
    EXPECT_EQ(x2, 1700);
    TEyeGeometry g;
    g.Crossing[1].X = 500;
    g.Crossing[2].X = 2500;
    g.OneRow = 800;
    g.ZeroRow = 200;
    SetEyeBox(g, d, 500, 2500, 800, 200);
    EXPECT_EQ(g.Box.LeftBound, 1300);
    EXPECT_EQ(g.Box.RightBound, 1700);
    EXPECT_EQ(g.Box.LowThresh_Lvl1, 320);
    EXPECT_EQ(g.Box.UpThresh_Lvl2, 680);
    // The whole screen shows no thresholds; the box is clamped to the screen.
    SetEyeBox(g, d, 0, 4000, 1023, 1);
    EXPECT_EQ(g.Box.Bot_Lvl0, 2);
    EXPECT_EQ(g.Box.LeftBound, 0);
    EXPECT_EQ(g.Box.UpThresh_Lvl2, 1023);
    SetEyeBox(g, d, -50, -60, 5000, 4000);
    EXPECT_EQ(g.Box.Left, 0);
    EXPECT_EQ(g.Box.Right, 1);
    EXPECT_EQ(g.Box.Bot_Lvl0, 1022);
    EXPECT_EQ(g.Box.Top_Lvl3, 1023);
}

TEST(EyeBoxTest, AFlatTraceFailsTheLevelSearch) {
    TFullHist h;
    h.BeginAddingNewSignalOrStartNewHistogram(1, 0, 0.1, 0, 0, 1e-12, 0, 400);
    std::vector<double> flat(4000, 0.05);
    h.AddWaveform(flat);
    TEyeGeometry g;
    EXPECT_FALSE(CalcNrzEye(h, g, {}));
    EXPECT_FALSE(CalcRzEye(h, g, {}));
}

// NRZ waveforms of random bits, one point per column, levels -0.2 V and +0.2 V, whose transitions are
// 40-column ramps centred on the crossing columns (moved by a few columns of jitter): the eye is found
// between two neighbouring crossings, those around the screen's middle when more are on the screen, and
// a crossing cut by the screen's edge is not one of them.
TEST(EyeBoxTest, TheEyeLiesBetweenNeighbouringCrossingsAroundTheMiddle) {
    struct Case {
        int First, Bit;      // columns of the first crossing and of a bit
        double Left, Right;  // the crossings of the eye
    };
    for (const Case& c : {Case{500, 2000, 500, 2500}, Case{300, 800, 1900, 2700}, Case{0, 800, 1600, 2400}}) {
        TFullHist h;
        h.BeginAddingNewSignalOrStartNewHistogram(1, 0, 0.1, 0, 0, 1e-12, 0, 400);
        uint32_t seed = 12345;
        auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
        std::vector<int> crossings;
        for (int x = c.First; x <= 4000; x += c.Bit) crossings.push_back(x);
        for (int w = 0; w < 200; ++w) {
            std::vector<int> bits(crossings.size() + 1);
            for (int& b : bits) b = static_cast<int>(next() >> 31);
            const int jitter = static_cast<int>(next() >> 29) - 4;  // -4..3 columns
            std::vector<double> v(4001);
            for (int x = 0; x <= 4000; ++x) {
                size_t k = 0;
                while (k < crossings.size() && x >= crossings[k] + jitter) ++k;
                double level = bits[k] ? 0.2 : -0.2;
                // Within a ramp of a transition the level runs from the bit before to the bit after.
                for (size_t j = 0; j < crossings.size(); ++j) {
                    const int d = x - (crossings[j] + jitter);
                    if (d < -20 || d >= 20 || bits[j] == bits[j + 1]) continue;
                    const double from = bits[j] ? 0.2 : -0.2, to = bits[j + 1] ? 0.2 : -0.2;
                    level = from + (to - from) * (d + 20) / 40.0;
                }
                v[static_cast<size_t>(x)] = level;
            }
            h.AddWaveform(v);
        }
        TEyeGeometry g;
        ASSERT_TRUE(CalcNrzEye(h, g, {})) << c.First << " " << c.Bit;
        EXPECT_NEAR(g.Crossing[1].X, c.Left, 3) << c.First << " " << c.Bit;
        EXPECT_NEAR(g.Crossing[2].X, c.Right, 3) << c.First << " " << c.Bit;
        EXPECT_NEAR(g.Box.Right - g.Box.Left, c.Right - c.Left, 3) << c.First << " " << c.Bit;
    }
}

// A geometry with no histogram behind it: the level formulas alone.
TEST(EyeBoxTest, RatiosOutsideTheirRangeAreUndefined) {
    TFullHist h;
    TEyeAxes a;
    a.V0 = -0.512;
    a.VPerRow = 0.001;  // row 512 is 0 V
    struct Case {
        const char* what;
        double one, oneSigma, zero, zeroSigma;
        int item;  // NRZ amplitude item
        bool defined;
    };
    for (const Case& c : {
             Case{"eye height dB of an open eye", 812, 10, 612, 10, 10, true},
             // The zero level's inner edge lies below 0 V: the ratio is negative.
             Case{"eye height dB over 0 V", 812, 10, 212, 10, 10, false},
             Case{"eye height dB of a closed eye", 612, 40, 600, 40, 10, false},
             Case{"S/N without noise", 812, 0, 212, 0, 24, false},
             Case{"S/N dB without noise", 812, 0, 212, 0, 25, false},
             Case{"S/N", 812, 5, 212, 5, 24, true},
             Case{"S/N dB of an inverted eye", 212, 5, 812, 5, 25, false},
             Case{"average power", 812, 5, 212, 5, 1, false},
             Case{"average power dBm", 812, 5, 212, 5, 2, false},
         }) {
        TEyeGeometry g;
        g.OneRow = c.one;
        g.OneSigma = c.oneSigma;
        g.ZeroRow = c.zero;
        g.ZeroSigma = c.zeroSigma;
        const TEyeResult r = CalcNrzParam(h, g, {}, a, eyeAxisY, c.item);
        EXPECT_EQ(r.Defined(), c.defined) << c.what << " " << r.Value;
        if (!c.defined) {
            EXPECT_EQ(r.Unit, "") << c.what;
        }
    }
}

TEST(EyeBoxTest, RzContrastIsABareRatioAlsoInDbAndPercent) {
    // Pulses on the upper half between columns 1000..2000 of a 0..4000 period, dark level 20 mV above 0.
    TFullHist h;
    h.BeginAddingNewSignalOrStartNewHistogram(1, 0, 0.1, 0, 0, 2.5e-12, 0, 400);
    std::vector<double> w(4000);
    for (int i = 0; i < 4000; ++i) w[static_cast<size_t>(i)] = (i >= 1000 && i < 2000) ? 0.3 : 0.02;
    h.AddWaveform(w);
    TEyeAxes a;
    a.V0 = -0.4;
    a.VPerRow = 0.8 / 1024;
    TEyeGeometry g;
    g.OneRow = (0.3 + 0.4) / a.VPerRow;
    g.ZeroRow = (0.0 + 0.4) / a.VPerRow;
    g.CrossingLevel = (g.OneRow + g.ZeroRow) / 2;
    g.RZEdge[0].X = 1000;
    g.RZEdge[1].X = 2000;
    g.RZEdge[2].X = 3000;
    g.EyeLeft = 1400;
    g.EyeRight = 1600;
    // One at 0.3 V over dark at 0.02 V: 15, 11.8 dB, 6.7 %; none of them has a unit.
    const struct {
        int item;
        double expected, tolerance;
    } cases[] = {{3, 0.3 / 0.02, 1.0}, {4, 10 * std::log10(0.3 / 0.02), 0.3}, {5, 100 * 0.02 / 0.3, 0.5}};
    for (const auto& c : cases) {
        const TEyeResult r = CalcRzParam(h, g, {}, a, eyeAxisY, c.item);
        ASSERT_TRUE(r.Defined()) << c.item;
        EXPECT_NEAR(r.Value, c.expected, c.tolerance) << c.item;
        EXPECT_EQ(r.Unit, "") << c.item;
    }
    // No hits between the pulses: no dark level, no contrast.
    TFullHist lit;
    lit.BeginAddingNewSignalOrStartNewHistogram(1, 0, 0.1, 0, 0, 2.5e-12, 0, 400);
    std::vector<double> on(4000, 0.3);
    lit.AddWaveform(on);
    EXPECT_FALSE(CalcRzParam(lit, g, {}, a, eyeAxisY, 3).Defined());
}

}  // namespace
}  // namespace zs

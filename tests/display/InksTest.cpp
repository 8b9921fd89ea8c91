// Persistence steps and their fade opacities, the persistence clock over long uptimes and pauses, and
// the colour-grade zones of the gradient ink.
#include "SignalLayerFixture.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "signal/SignalTypes.h"

namespace zs::test {
namespace {

using namespace std::chrono_literals;

class PersistInkTest : public SignalLayerFixture {
protected:
    PersistInkTest() {
        Kind(tpkPoint, tikPersist, 3.2);
        ink = layer->PersistInk();
    }
    // A pixel hit once, as the layer hands it over when its live point moves away.
    void Hit(int x, int y) { ink->PixelFades(x, y, layer->PixelIndex(x, y)); }
    int Step(int x, int y) const {
        const uint32_t w = ink->Word(layer->PixelIndex(x, y));
        return w ? static_cast<int>(w >> 28) : -1;
    }
    void Tick(std::chrono::milliseconds d = 50ms) {
        Advance(d);
        layer->SostaritjTochki(false);
    }
    TPersistInk* ink = nullptr;
};

TEST_F(PersistInkTest, StepOpacitiesShrinkByTheSameFactor) {
    ink->SetPersistColor(0xFF112233);
    EXPECT_EQ(ink->PersistColor(0), 0xF6112233u);  // 246
    EXPECT_EQ(ink->PersistColor(1), 0xED112233u);  // 237
    EXPECT_EQ(ink->PersistColor(2), 0xE4112233u);  // 228
    EXPECT_EQ(ink->PersistColor(15) >> 24, 142u);
}

TEST_F(PersistInkTest, APixelFadesInSixteenStepsOverThePersistenceTime) {
    Hit(40, 40);
    EXPECT_EQ(Step(40, 40), 0);
    EXPECT_EQ(Colour(40, 40), ink->PersistColor(0));
    std::vector<int> steps;
    for (int k = 1; k <= 66; ++k) {
        Tick();
        steps.push_back(Step(40, 40));
    }
    EXPECT_EQ(steps[3], 0);    // 0.20 s
    EXPECT_EQ(steps[4], 1);    // 0.25 s
    EXPECT_EQ(steps[63], 15);  // 3.20 s
    EXPECT_EQ(steps[64], -1);  // 3.25 s: gone
    EXPECT_EQ(Colour(40, 40), 0u);
    for (size_t i = 1; i < steps.size(); ++i) {
        if (steps[i] >= 0) {
            EXPECT_LE(steps[i] - steps[i - 1], 1) << "one step per tick at most";
        }
    }
    EXPECT_EQ(ink->LitCount(), 0);
}

// Many passes of noisy dots (in runs and one by one, inside the screen's bracket and outside it), each
// followed by a persistence tick, against a plain model of what every pixel must hold: the live points
// on it, or the time its last point left and the step it has faded to since.
TEST_F(PersistInkTest, EveryPixelHoldsWhatAPlainModelOfItsPointsAndAgeingGives) {
    constexpr int kPoints = 300;
    constexpr uint32_t kPersist = 320, kStep = kPersist / 16;  // centiseconds
    struct TModel {
        int Live = 0;
        bool Trace = false;
        uint32_t Stamp = 0, Step = 0;
    };
    std::vector<TModel> model(static_cast<size_t>(kW * kH));
    auto at = [&](int x, int y) -> TModel& { return model[static_cast<size_t>(x * kH + y)]; };
    auto inside = [](int x, int y) { return x >= 1 && x < kW - 1 && y >= 1 && y < kH - 1; };
    std::vector<double> v(kPoints);
    uint32_t seed = 2024;
    auto random = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int pass = 0; pass < 120; ++pass) {
        SCOPED_TRACE(::testing::Message() << "pass " << pass);
        for (int i = 0; i < kPoints; ++i) {
            const uint32_t r = random();
            // A slow wave with noise, now and then a gap or a value off the screen.
            v[static_cast<size_t>(i)] = r % 53 == 0 ? NoPointValue
                                        : r % 71 == 0
                                            ? 90.0
                                            : 20 * std::sin(i * 0.05 + pass * 0.3) + static_cast<double>(r % 9);
        }
        const bool runs = pass % 3 != 0, bracket = pass % 4 != 1;
        Begin(kPoints);
        if (bracket) scr.BeginUpdate();
        const double spacing = 100.0 / kPoints;
        if (runs)
            for (int from = 0; from < kPoints; from += 41)
                layer->NewAddPoints(from, std::min(kPoints, from + 41), v.data(), spacing, 0);
        else
            for (int i = 0; i < kPoints; ++i) Add(i, v[static_cast<size_t>(i)], i * spacing);
        if (bracket) scr.EndUpdate();
        layer->FinishOfSignal(0);
        // The model: the points now live, and the pixels they all left start to fade now.
        const uint32_t now = static_cast<uint32_t>(env.Clock.Now());
        std::vector<int> live(model.size(), 0);
        for (int i = 0; i < kPoints; ++i) {
            int x = 0, y = 0;
            layer->GetScreenCoordinatesOfSignalPoint(i, x, y);
            if (y > 0 && inside(x, y)) ++live[static_cast<size_t>(x * kH + y)];
        }
        for (size_t p = 0; p < model.size(); ++p) {
            TModel& m = model[p];
            if (m.Live > 0 && live[p] == 0) m = {0, true, now, 0};
            m.Live = live[p];
            if (m.Live > 0) m.Trace = false;
        }
        // The tick, 40 ms on: one step at most, and a pixel past its last step goes.
        Advance(40ms);
        if (pass % 5 == 2)
            while (!layer->AgeSome(97)) {}
        else
            layer->SostaritjTochki(false);
        const uint32_t tick = static_cast<uint32_t>(env.Clock.Now());
        for (TModel& m : model) {
            if (!m.Trace) continue;
            uint32_t age = tick - m.Stamp;
            if (age > kPersist) {
                age = kPersist + 1;
                m.Stamp = tick - age;
            }
            if (age <= kStep * (m.Step + 1)) continue;
            if (m.Step == 15)
                m = {};
            else
                ++m.Step;
        }
        for (int x = 0; x < kW; ++x)
            for (int y = 0; y < kH; ++y) {
                const TModel& m = at(x, y);
                const int idx = layer->PixelIndex(x, y);
                ASSERT_EQ(Count(x, y), m.Live) << x << "," << y;
                ASSERT_EQ(ink->IsLit(x, y), m.Trace) << x << "," << y;
                if (m.Trace) {
                    ASSERT_EQ(ink->Word(idx), m.Step << 28 | m.Stamp) << x << "," << y;
                }
                if (!inside(x, y)) continue;
                const uint32_t colour = m.Live    ? layer->SignalPointsColor()
                                        : m.Trace ? ink->PersistColor(static_cast<int>(m.Step))
                                                  : 0u;
                ASSERT_EQ(Colour(x, y), colour) << x << "," << y;
            }
    }
    EXPECT_GT(ink->LitCount(), 100);
}

TEST_F(PersistInkTest, NoEarlyFadeAfterALongUptime) {
    // 40 days of centiseconds no longer fit the 28 bits of a stamp.
    Advance(std::chrono::hours(24 * 40));
    ASSERT_GT(env.Clock.Now(), uint64_t{1} << 28);
    Hit(40, 40);
    Tick();
    EXPECT_EQ(Step(40, 40), 0);
    for (int k = 0; k < 3; ++k) Tick();
    EXPECT_EQ(Step(40, 40), 0);  // 0.20 s
    Tick();
    EXPECT_EQ(Step(40, 40), 1);
    for (int k = 0; k < 59; ++k) Tick();
    EXPECT_EQ(Step(40, 40), 15);  // 3.20 s
    Tick();
    EXPECT_EQ(Step(40, 40), -1);
}

TEST_F(PersistInkTest, APauseOfAWrapOfTheStampsStillFadesTheTrace) {
    Hit(40, 40);
    Tick();
    // Stopped for one wrap of the 28-bit stamps and a little: the stamp would look 0.1 s old.
    Advance(std::chrono::milliseconds(((int64_t{1} << 28) + 10) * 10));
    layer->SostaritjTochki(false);
    EXPECT_EQ(Step(40, 40), 1);
    for (int k = 0; k < 14; ++k) Tick();
    EXPECT_EQ(Step(40, 40), 15);
    Tick();
    EXPECT_EQ(Step(40, 40), -1);
}

TEST_F(PersistInkTest, TheClockNeverGoesBack) {
    Advance(2s);
    const uint64_t t = env.Clock.Now();
    Hit(40, 40);
    now -= 1h;  // a source that went back must neither freeze nor wipe traces
    env.Clock.Tick();
    EXPECT_EQ(env.Clock.Now(), t);
    layer->SostaritjTochki(false);
    EXPECT_EQ(Step(40, 40), 0);
    now += 1h;
    Tick();
    EXPECT_EQ(Step(40, 40), 0);
}

TEST_F(PersistInkTest, NoAgeingWhileASignalIsDragged) {
    Hit(40, 40);
    env.SignalDragInProgress = true;
    for (int k = 0; k < 100; ++k) Tick();
    EXPECT_EQ(Step(40, 40), 0);
    env.SignalDragInProgress = false;
    Tick();
    EXPECT_EQ(Step(40, 40), 1);
}

TEST_F(PersistInkTest, ClearAllEmptiesTheIndex) {
    Hit(40, 40);
    Hit(41, 90);
    EXPECT_EQ(ink->LitCount(), 2);
    EXPECT_TRUE(ink->IsLit(41, 90));
    ink->SostaritjTochki(true);
    EXPECT_EQ(ink->LitCount(), 0);
    EXPECT_EQ(Step(41, 90), -1);
}

TEST_F(PersistInkTest, APixelThatGoesLeavesItsNeighboursOfTheSameSquareLit) {
    // (40, 40) and (40, 41) share a row band, (43, 44) only the square; the first goes a tick before
    // the others.
    Hit(40, 40);
    Tick();
    Hit(40, 41);
    Hit(43, 44);
    for (int k = 0; k < 64; ++k) Tick();
    EXPECT_EQ(Step(40, 40), -1);
    EXPECT_FALSE(ink->IsLit(40, 40));
    EXPECT_EQ(Colour(40, 40), 0u);
    for (auto [x, y] : {std::pair{40, 41}, std::pair{43, 44}}) {
        EXPECT_EQ(Step(x, y), 15) << x << "," << y;
        EXPECT_TRUE(ink->IsLit(x, y)) << x << "," << y;
        EXPECT_EQ(Colour(x, y), ink->PersistColor(15)) << x << "," << y;
    }
    EXPECT_EQ(ink->LitCount(), 2);
    Tick();
    EXPECT_EQ(ink->LitCount(), 0);
    EXPECT_EQ(Colour(43, 44), 0u);
}

TEST(ArtfulInkIndex, EveryPixelOfASmallLayerHasItsPlace) {
    // Nine rows and ten columns: the lit-pixel index still has a row group and a square column.
    TDisplayEnv env;
    TTotalSignalLayer l(&env, "SignalLayer_Ch1", 10, 9, 18, false);
    l.ChangeKindOfSignalLayer(tpkPoint, 1, tikPersist, 0);
    TPersistInk* ink = l.PersistInk();
    for (int x = 1; x <= 8; ++x)
        for (int y = 1; y <= 7; ++y) ink->PixelFades(x, y, l.PixelIndex(x, y));
    EXPECT_EQ(ink->LitCount(), 56);
    ink->SostaritjTochki(true);
    EXPECT_EQ(ink->LitCount(), 0);
}

// ---------------------------------------------------------------------------------------------------
class GradientInkTest : public SignalLayerFixture {
protected:
    GradientInkTest() {
        Kind(tpkPoint, tikGradient);
        ink = layer->GradientInk();
        ink->FinRepetitionAbscissArray(true);  // one point per column: density = count
    }
    void Hits(int x, int y, uint32_t n) {
        ink->IncrementFrequency(x, y, n);
        ink->PixelFades(x, y, layer->PixelIndex(x, y));
    }
    int Zone(int x, int y) const { return static_cast<int>(ink->Word(layer->PixelIndex(x, y)) >> 28); }
    TGradientInk* ink = nullptr;
};

TEST_F(GradientInkTest, BelowSixTheZoneIsTheDensity) {
    Hits(10, 10, 1);
    Hits(11, 10, 2);
    Hits(12, 10, 3);
    ink->FinishOfSignal(false);
    EXPECT_EQ(ink->MaxRelDensityAfterDisplay(), 3u);
    EXPECT_EQ(Zone(10, 10), 1);
    EXPECT_EQ(Zone(11, 10), 2);
    EXPECT_EQ(Zone(12, 10), 3);
}

TEST_F(GradientInkTest, ZonesSplitTheMaximumInHalves) {
    Hits(10, 10, 160);
    Hits(11, 10, 81);
    Hits(12, 10, 80);
    Hits(13, 10, 10);
    ink->FinishOfSignal(false);
    EXPECT_EQ(ink->GetMaxZoneDensity(4), 80u);
    EXPECT_EQ(Zone(10, 10), 5);
    EXPECT_EQ(Zone(11, 10), 5);
    EXPECT_EQ(Zone(12, 10), 4);
    EXPECT_EQ(Zone(13, 10), 1);
    EXPECT_EQ(Colour(11, 10), ink->ZoneColorWord(5));
    // The thresholds only move when the maximum grows.
    Hits(14, 10, 100);
    ink->FinishOfSignal(false);
    EXPECT_EQ(ink->GetMaxZoneDensity(5), 160u);
}

TEST_F(GradientInkTest, ThresholdTableBelowSixteen) {
    using A = std::array<uint32_t, 5>;
    EXPECT_EQ(TGradientInk::ZoneThresholds(1), (A{1, 0, 0, 0, 0}));
    EXPECT_EQ(TGradientInk::ZoneThresholds(9), (A{1, 2, 3, 5, 9}));
    EXPECT_EQ(TGradientInk::ZoneThresholds(15), (A{1, 2, 4, 8, 15}));
    EXPECT_EQ(TGradientInk::ZoneThresholds(16), (A{1, 2, 4, 8, 16}));
}

TEST_F(GradientInkTest, TheRowsNextToTheEdgesAreNeverCounted) {
    ink->IncrementFrequency(20, 1, 5);
    ink->IncrementFrequency(20, kH - 2, 5);
    ink->IncrementFrequency(20, 2, 5);
    EXPECT_EQ(ink->Word(layer->PixelIndex(20, 1)), 0u);
    EXPECT_EQ(ink->Word(layer->PixelIndex(20, kH - 2)), 0u);
    EXPECT_EQ(ink->Word(layer->PixelIndex(20, 2)), 5u);
}

TEST_F(GradientInkTest, ADatabaseCellKeepsTheLargerCount) {
    ink->Add_DB_PointToGradientInk(30, 30, 10);
    ink->Add_DB_PointToGradientInk(30, 30, 4);
    EXPECT_EQ(ink->Word(layer->PixelIndex(30, 30)), 10u);
    ink->Add_DB_PointToGradientInk(31, 30, 2);
    ink->FinishOfSignal(true);
    EXPECT_EQ(Zone(30, 30), 5);
    EXPECT_EQ(Zone(31, 30), 2);
    // A cell added later without a new maximum still gets its zone.
    ink->Add_DB_PointToGradientInk(32, 30, 3);
    ink->FinishOfSignal(true);
    EXPECT_EQ(Zone(32, 30), 3);
}

TEST_F(GradientInkTest, ZoneColoursAreStoredOpaque) {
    ink->SetZoneColors(1, 0x123456);
    EXPECT_EQ(ink->ZoneColorWord(1), 0xFF123456u);
    EXPECT_EQ(ink->GetZoneColors(1), 0x123456u);
    ink->SetZoneColors(2, 0x80123456);
    EXPECT_EQ(ink->ZoneColorWord(2), 0x80123456u);
}

TEST_F(GradientInkTest, VariableGradingRestartsEveryRefreshTime) {
    ink->SetRefreshTime(1);
    Hits(10, 10, 3);
    Advance(500ms);
    ink->AfterStartNewSignal();
    EXPECT_EQ(ink->LitCount(), 1);
    Advance(1100ms);
    ink->AfterStartNewSignal();
    EXPECT_EQ(ink->LitCount(), 0);
}

}  // namespace
}  // namespace zs::test

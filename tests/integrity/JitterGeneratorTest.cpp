// The simulated generator's data jitter: triggered on its own PRBS at the half level, the signal at the
// trigger time stands at that level every time unless the data jitter moves the edge; the spread of the
// value there, over the edge's slope, is the jitter the generator was told.
#include <gtest/gtest.h>

#include <cmath>

#include "common/Stat.h"
#include "instrument/SimGenerator.h"

namespace zs {
namespace {

constexpr double kRise = 4e-9, kGenAmplitude = 0.8;

// The time spread and mean at the trigger edge over many trigger events.
TStat EdgeTimes(double rj, double pj) {
    TGSS gss;
    gss.ReadGenerator = [](int, TGssGeneratorParams& p) {
        p.Frequency = 1e8;
        p.RiseTime = p.FallTime = kRise;
        p.Jitter = 0;
        p.Amplitude.fill(kGenAmplitude);
        p.Offset.fill(0);
        p.Noise.fill(0);
    };
    gss.ReadTrigger = [](TGssTriggerParams& t) {
        t.Channel = 2;  // generator C's PRBS
        t.Level = 0;
        t.Slope = 0;
    };
    gss.GeneratorParameterChanged(2);
    gss.SetDataJitter(2, rj, pj);
    const double slope = 3.14159265358979 / 2 * kGenAmplitude / kRise;  // at the middle of the raised cosine
    TStat s;
    for (int i = 0; i < 4000; ++i) {
        gss.ReadAllGssHandlers_CalcAllSignalsAndDelays();
        if (!gss.HasTriggerCrossing()) continue;
        s.AddItem(-gss.GetChannelValue(2, true, 0) / slope);
    }
    return s;
}

TEST(JitterGenerator, DataJitterMovesTheEdgesAgainstTheTrigger) {
    const TStat none = EdgeTimes(0, 0);
    ASSERT_GT(none.n(), 3000);
    EXPECT_LT(none.AC_RMS(), 1e-13) << "the trigger's own edge without data jitter";
    const TStat random = EdgeTimes(20e-12, 0);
    EXPECT_NEAR(random.AC_RMS(), 20e-12, 2e-12);
    EXPECT_NEAR(random.M(), 0, 2e-12);
    // A sinusoid of amplitude A has the deviation A / sqrt(2) and never goes past A.
    const TStat periodic = EdgeTimes(0, 30e-12);
    EXPECT_NEAR(periodic.AC_RMS(), 30e-12 / std::sqrt(2.0), 2e-12);
    EXPECT_LE(periodic.Max(), 30.5e-12);
    EXPECT_GE(periodic.Min(), -30.5e-12);
}

}  // namespace
}  // namespace zs

// A sine of the simulated instrument through the program: acquired on "Demo", turned into a magnitude
// spectrum as a spectrum function forms it, and measured through the installed spectrum parameters, which
// find the frequency the time record shows within a tenth of a bin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "analysis/MeasCatalogue.h"
#include "analysis/SpectrumMeas.h"
#include "analysis/math/Spectrum.h"
#include "program/MainWindowLogic.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"
#include "signal/SignalObj.h"
#include "support/FakeDialogs.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

namespace zs {
namespace {

// The sine's frequency from the time record: rising crossings of the mean (interpolated) over the time they
// span. The simulated signal carries noise, so a crossing counts only once the signal has been below -h
// and then rises above +h (h a third of the amplitude); its time is that of the last mean crossing between.
double CrossingFrequency(const TSignalObj& s) {
    double mean = 0, lo = 1e300, hi = -1e300;
    const int n = s.KolPointsAbs();
    for (int i = 0; i < n; ++i) {
        mean += s.GetReAbs(i) / n;
        lo = std::min(lo, s.GetReAbs(i));
        hi = std::max(hi, s.GetReAbs(i));
    }
    const double h = (hi - lo) / 6;
    double first = 0, last = 0, candidate = 0;
    bool armed = false, haveCandidate = false;
    int count = 0;
    for (int i = 1; i < n; ++i) {
        const double a = s.GetReAbs(i - 1) - mean, b = s.GetReAbs(i) - mean;
        if (b < -h) {
            armed = true;
            haveCandidate = false;
        }
        if (armed && a < 0 && b >= 0) {
            candidate = s.GetAuxTimeOf_PointOfSignal(i - 1 + a / (a - b));
            haveCandidate = true;
        }
        if (armed && haveCandidate && b > h) {
            if (count++ == 0) first = candidate;
            last = candidate;
            armed = false;
        }
    }
    return count > 1 ? (count - 1) / (last - first) : 0;
}

TEST(DemoSpectrumTest, TheDemoSineHasItsFrequencyInItsSpectrum) {
    test::TempDir dir;
    test::ScopedEnv data("XDG_DATA_HOME", (dir.Path() + "/data").c_str());
    test::FakeDialogs dialogs;
    auto state = std::make_unique<TProgramState>();
    state->Env().Dialogs = &dialogs;
    state->Instrument.Selection.CommandLine = {"Demo"};
    state->Instrument.Selection.Lock.Folder = dir.Path();
    TStartupUi ui;
    ui.IsShiftKeyDown = [] { return false; };
    ui.CreateMainWindow = [] {};
    ui.RunMessageLoop = [&] {
        MainWindowShown(*state);
        CompleteStartup(*state);
    };
    ASSERT_EQ(RunStartupSequence(*state, ui), 0);
    // The demo samples in random equivalent time: a record is whole once every point has been acquired, which
    // may take more than the first two acquisitions.
    const TSignalObj& ch1 = state->Signal.YT(Ch1);
    const auto whole = [&] { return ch1.KolPointsAbs() > 0 && ch1.AllapointsPresent(); };
    test::WaitUntil([&] { return state->Instrument.AcqCounter >= 2 && whole(); }, [&] { MainAcquisitionTick(*state); });
    ASSERT_GE(state->Instrument.AcqCounter, 2);
    ASSERT_TRUE(whole()) << "the record was never whole";

    const double f = CrossingFrequency(ch1);
    ASSERT_GT(f, 0);
    const double bin = 1 / (ch1.KolPointsAbs() * ch1.ArgNaTchkAux());
    ASSERT_GT(f / bin, 3) << "the record holds too few periods";

    state->Root().Exec("Meas:Display Param", false);
    for (int window : {wfRectang, wfHanning, wfFlattop, wfKaiserBess}) {
        TSignalObj& m1 = state->Signal.YT(snM1);
        CalcSignalSpectrum(m1, ch1, window);
        state->Signal.SignalSources.SetEnablity(snM1, true);
        TMeasAnns anns{};
        const auto& hook = state->Analysis.Meas.Hooks.CalcSpectrumOrJitterParameter;
        ASSERT_TRUE(hook);
        EXPECT_NEAR(hook(tpgFFTFreq, 0, snM1, anns), f, 0.1 * bin) << "window " << window << ", " << f / bin << " bins";
    }
}

}  // namespace
}  // namespace zs

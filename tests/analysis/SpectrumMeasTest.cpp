// The spectrum parameters on magnitude spectra of known tones (numpy's and the program's own), the peak
// interpolation of every window, and the jitter parameters over accumulated waveforms.
#include "analysis/SpectrumMeas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "MeasFixture.h"
#include "analysis/math/Spectrum.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "support/TestsDir.h"

namespace zs::test {
namespace {

// The numpy fixture (make_spectrum_fixtures.py): the record, and per window the magnitudes and the truth.
struct TSpectrumFixture {
    int N = 0;
    double Dt = 0, F0 = 0, Thd = 0;
    std::vector<double> A;
    std::map<int, std::vector<double>> Mag;
};

const TSpectrumFixture& Fixture() {
    static const TSpectrumFixture f = [] {
        TSpectrumFixture t;
        std::ifstream in(TestsDir() + "/analysis/spectrum_fixtures.txt");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream s(line);
            std::string kind;
            s >> kind;
            if (kind == "signal") {
                s >> t.N >> t.Dt >> t.F0;
                for (double a; s >> a;) t.A.push_back(a);
            } else if (kind == "expect") {
                int w;
                s >> w >> t.F0 >> t.Thd;
            } else if (kind == "mag") {
                int w;
                size_t n;
                s >> w >> n;
                std::vector<double> v(n);
                for (double& x : v) s >> x;
                t.Mag[w] = v;
            }
        }
        return t;
    }();
    return f;
}

class SpectrumMeasTest : public MeasFixture {
protected:
    SpectrumMeasTest() {
        InstallSpectrumMeasurements(state);
        state.Root().Exec("Meas:Display Param", false);
    }

    // Source sn holds a magnitude spectrum of an n-point record dt apart: bins 0..n/2 as given.
    TSignalObj& Spectrum(int sn, const std::vector<double>& mag, int n, double dt, int window, bool log = false) {
        TSignalObj& o = state.Signal.YT(sn);
        o.SetKolPointsAbs(n);
        for (int i = 0; i < n; ++i) o.SetReAbs(i, i < static_cast<int>(mag.size()) ? mag[static_cast<size_t>(i)] : 0);
        o.SetSpectrum(true);
        o.SetSpectrFormat(sfModul);
        o.SetWindowFnc(static_cast<TWindowsOfFFT>(window));
        o.SetArgNaTchkMain(1 / (n * dt));
        o.SetKSecToAux(1);
        o.SetFactFirstPointTime(0);
        o.SetTime_LeftScreen_Main(0);
        o.SetTimeFreq_ToDiv(1 / dt / 20);
        o.SetDimens_X_Main("Hz");
        o.SetDimens_X_Auxiliary("Hz");
        o.Set_Non_TDR_OsnEdinicaY("V");
        o.SetVoltNaDelenieAbs(0.1);
        o.SetVertScale_is_Logarithmic(log);
        state.Signal.SignalSources.SetEnablity(sn, true);
        return o;
    }
    double Param(int group, int number, int sn, TMeasAnns* anns = nullptr) {
        TMeasAnns scratch{};
        return CalcSpectrumOrJitterParameter(state, group, number, sn, anns ? *anns : scratch);
    }
    void Method(int sn, int method) { src(sn).FFTMethod->ChangeValueFromProgram(method); }
};

TEST_F(SpectrumMeasTest, NumpySpectraGiveTheToneAndItsHarmonicsForEveryWindow) {
    const TSpectrumFixture& f = Fixture();
    ASSERT_EQ(f.Mag.size(), 6u);
    const double step = 1 / (f.N * f.Dt);
    for (const auto& [window, mag] : f.Mag) {
        Spectrum(snM1, mag, f.N, f.Dt, window);
        for (int method : {mfHarmonic, mfPeak}) {
            Method(snM1, method);
            // Within a tenth of a bin; the peak method finds the same tone, not one bin lower.
            EXPECT_NEAR(Param(tpgFFTFreq, 0, snM1), f.F0, 0.1 * step) << "window " << window << " method " << method;
        }
        Method(snM1, mfHarmonic);
        // Harmonics 1 and 3: the third lies at three times the fundamental.
        EXPECT_NEAR(Param(tpgFFTFreq, 1, snM1), 2 * f.F0, 0.3 * step) << window;
        // The fundamental's magnitude as it would show on a bin: amplitude / 2 times the window's sum.
        const double onBin = f.A[0] / 2 * WindowResponse(window, f.N, 0);
        EXPECT_NEAR(Param(tpgFFTMagn, 0, snM1) / onBin, 1, 0.01) << window;
        // The rectangular window leaks the fundamental into its harmonics; the others keep it out.
        EXPECT_NEAR(Param(tpgFFTMagn, 2, snM1), f.Thd, (window == wfRectang ? 0.05 : 0.01) * f.Thd) << window;
    }
}

TEST_F(SpectrumMeasTest, TheProgramsOwnSpectrumOfASineGivesItsFrequency) {
    // A sine 37.6 bins up with a third harmonic, through the program's window and FFT.
    const int n = 4096;
    const double dt = 2e-9, bins = 37.6, f0 = bins / (n * dt);
    for (int window = wfRectang; window <= wfKaiserBess; ++window) {
        TSignalObj& wave = Wave(
            Ch1, n,
            [&](int i) { return 0.5 * std::sin(2 * M_PI * f0 * i * dt) + 0.05 * std::sin(2 * M_PI * 3 * f0 * i * dt); },
            dt);
        TSignalObj& s = state.Signal.YT(snF2);
        CalcSignalSpectrum(s, wave, window);
        ASSERT_TRUE(s.IsModule());
        state.Signal.SignalSources.SetEnablity(snF2, true);
        EXPECT_NEAR(Param(tpgFFTFreq, 0, snF2), f0, 0.1 / (n * dt)) << window;
        EXPECT_NEAR(Param(tpgFFTMagn, 2, snF2), 10, window == wfRectang ? 0.5 : 0.1) << window;
    }
}

struct TPeakCase {
    int Window;
    double Offset;  // the tone's position above the bin, in bins
};

TEST_F(SpectrumMeasTest, PeakInterpolationIsExactOnAndBetweenBinsForEveryWindow) {
    // A lone tone's spectrum as each window shows it: bins hold the window's response at their distance.
    const int n = 2000;
    for (int window = wfRectang; window <= wfKaiserBess; ++window) {
        for (double u : {0.0, 0.1, 0.25, 0.5, 0.73, 0.99}) {
            TSpectrumBins s;
            s.N = n;
            s.H = n / 2;
            s.Window = window;
            s.Mag.resize(static_cast<size_t>(s.H) + 1);
            const double tone = 300 + u;
            for (int k = 0; k <= s.H; ++k) s.Mag[static_cast<size_t>(k)] = 3 * WindowResponse(window, n, k - tone);
            const int32_t k = ChooseBinPair(s, 300);
            ASSERT_TRUE(k == 299 || k == 300) << k;
            const TSpectralPeak p = InterpolateSpectralPeak(s, u == 0 ? 300 : 300);
            EXPECT_NEAR(p.Bin, tone, 1e-9) << "window " << window << " offset " << u;
            EXPECT_NEAR(p.Linear, 3 * WindowResponse(window, n, 0), 1e-6 * n) << "window " << window << " offset " << u;
        }
    }
    // A rectangular tone halfway: equal bins, the amplitude pi/2 times the bin.
    TSpectrumBins half;
    half.N = 4000;
    half.H = 2000;
    half.Mag.assign(2001, 0);
    half.Mag[100] = half.Mag[101] = 1;
    const TSpectralPeak p = InterpolateSpectralPeak(half, 100);
    EXPECT_NEAR(p.Bin, 100.5, 1e-9);
    EXPECT_NEAR(p.Linear, M_PI / 2, 1e-6);
    // An empty bin k with a full neighbour: the tone sits on the neighbour.
    half.Mag[100] = 0;
    EXPECT_NEAR(InterpolateSpectralPeak(half, 100).Bin, 101, 1e-6);
}

TEST_F(SpectrumMeasTest, BinPairs) {
    TSpectrumBins s;
    s.N = 20;
    s.H = 10;
    s.Mag = {9, 1, 2, 5, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(ChooseBinPair(s, 3.2), 2);  // bin 2 above bin 4: the pair 2, 3
    s.Mag[4] = 4;
    EXPECT_EQ(ChooseBinPair(s, 3.2), 3);
    EXPECT_EQ(ChooseBinPair(s, 0.2), 1);  // never the constant term
    EXPECT_EQ(ChooseBinPair(s, 10), 9);
    EXPECT_EQ(ChooseBinPair(s, 10.6), -1);  // beyond the last bin
    EXPECT_EQ(ChooseBinPair(s, NAN), -1);
}

TEST_F(SpectrumMeasTest, NothingToFindGivesNoValue) {
    const int n = 1000;
    const double dt = 1e-9;
    std::vector<double> flat(n / 2 + 1, 0);
    Spectrum(snF1, flat, n, dt, wfHanning);
    // No fundamental: THD has nothing to refer to.
    EXPECT_EQ(Param(tpgFFTMagn, 2, snF1), NoPointValue);

    // A PeakLevel above every bin: no peak, and label 1 is switched off.
    std::vector<double> tone(n / 2 + 1, 0);
    tone[50] = 0.5;
    tone[51] = 0.25;
    Spectrum(snF1, tone, n, dt, wfHanning);
    Method(snF1, mfPeak);
    src(snF1).PeakLevel->ChangeValueFromProgram(10);  // about 3.2 V
    TMeasAnns anns{};
    anns[0].On = true;
    EXPECT_EQ(Param(tpgFFTFreq, 0, snF1, &anns), NoPointValue);
    EXPECT_FALSE(anns[0].On);
    src(snF1).PeakLevel->ChangeValueFromProgram(-20);
    EXPECT_NEAR(Param(tpgFFTFreq, 0, snF1, &anns), 50 * 1e6, 1);
    EXPECT_TRUE(anns[0].On);
    EXPECT_EQ(anns[0].Text.back(), '1');
    // A second peak that does not exist: no delta.
    EXPECT_EQ(Param(tpgFFTFreq, 1, snF1), NoPointValue);

    // A time signal holds no spectrum.
    Wave(snCh2, n, [](int i) { return std::sin(i * 0.1); });
    EXPECT_EQ(Param(tpgFFTFreq, 0, snCh2), NoPointValue);
}

TEST_F(SpectrumMeasTest, HarmonicsBeyondTheLastBinAddNothingToThd) {
    // Fundamental at bin 30 of 100 bins: harmonics 2 and 3 exist, 4 and above do not.
    const int n = 200;
    std::vector<double> mag(n / 2 + 1, 0);
    mag[30] = 1;
    mag[60] = 0.3;
    mag[90] = 0.4;
    Spectrum(snF3, mag, n, 1e-9, wfRectang);
    EXPECT_NEAR(Param(tpgFFTMagn, 2, snF3), 50, 1e-6);
}

TEST_F(SpectrumMeasTest, ATinyPeakShowsTheFloorOnALogarithmicScale) {
    const int n = 1000;
    std::vector<double> mag(n / 2 + 1, 0);
    mag[40] = 1e-15;
    Spectrum(snF4, mag, n, 1e-9, wfRectang, true);
    EXPECT_DOUBLE_EQ(Param(tpgFFTMagn, 0, snF4), kSpectrumDbFloor);
    mag[40] = 0.5;
    Spectrum(snF4, mag, n, 1e-9, wfRectang, true);
    EXPECT_NEAR(Param(tpgFFTMagn, 0, snF4), 20 * std::log10(0.5), 1e-9);
    // A power unit shows 10 log.
    state.Signal.YT(snF4).Set_Non_TDR_OsnEdinicaY("W");
    EXPECT_NEAR(Param(tpgFFTMagn, 0, snF4), 10 * std::log10(0.5), 1e-9);
}

TEST_F(SpectrumMeasTest, ThroughTheCatalogueWithUnitsAndLabels) {
    const TSpectrumFixture& f = Fixture();
    Spectrum(snM2, f.Mag.at(wfHanning), f.N, f.Dt, wfHanning);
    Tick(snM2, tpgFFTFreq, 0);
    Tick(snM2, tpgFFTMagn, 2);
    Count(snM2);
    ASSERT_EQ(meas().Count, 2);
    double v;
    std::string unit;
    CalcMeasParameter(state, 0, v, unit);
    EXPECT_NEAR(v, f.F0, 0.1 / (f.N * f.Dt));
    EXPECT_EQ(unit, "Hz");
    CalcMeasParameter(state, 1, v, unit);
    EXPECT_NEAR(v, f.Thd, 0.01 * f.Thd);
    EXPECT_EQ(unit, "%");
}

// ---- jitter ----

class JitterMeasTest : public SpectrumMeasTest {
protected:
    // Acquisition a of a pulse train with rising edges 8 points long, shifted by a known jitter.
    static double Shift(int a) { return (a * 3 % 7) - 3; }  // -3 .. +3 points
    void Acquire(int a, int record, double pointsShown) {
        const double dt = 1e-9;
        const double shift = Shift(a);
        TSignalObj& o = Wave(
            Ch1, record,
            [shift](int i) {
                const double k = i - shift;
                const double p = std::fmod(k + 4000, 1000);
                return p < 200 ? 0 : p < 208 ? (p - 200) / 8 : p < 700 ? 1 : 0;
            },
            dt);
        // The screen shows pointsShown points of the record.
        o.SetTimeFreq_ToDiv(pointsShown * dt / 10);
        Count(Ch1);
        meas().JitterAddSignal[Ch1] = true;
    }
};

TEST_F(JitterMeasTest, NoValueBefore50WaveformsThenTheSpreadOfTheCrossings) {
    double pp = NoPointValue, rms = NoPointValue;
    for (int a = 0; a < 60; ++a) {
        Acquire(a, 4000, 4000);
        TMeasAnns anns{};
        pp = Param(tpgXParams, xpPosJitterPp, Ch1, &anns);
        if (a < 49) {
            EXPECT_EQ(pp, NoPointValue) << a;
        } else {
            EXPECT_NE(pp, NoPointValue) << a;
            EXPECT_EQ(anns[0].Text, "L p-p");
        }
        meas().JitterAddSignal[Ch1] = false;  // one waveform per acquisition
        rms = Param(tpgXParams, xpPosJitterRMS, Ch1);
    }
    // The crossings spread over 6 points of 1 ns (one point per X quantum here).
    EXPECT_NEAR(pp, 6e-9, 1.01e-9);
    double mean = 0, sq = 0;
    for (int a = 0; a < 60; ++a) mean += Shift(a) / 60;
    for (int a = 0; a < 60; ++a) sq += (Shift(a) - mean) * (Shift(a) - mean) / 60;
    EXPECT_NEAR(rms, std::sqrt(sq) * 1e-9, 0.5e-9);
}

TEST_F(JitterMeasTest, TheWindowFollowsTheScreenNotTheRecord) {
    // A record twice the screen: 2000 of its 4000 points across 4000 X quanta, two quanta per point.
    // The window's half-width is the edge's 10-90 % time on screen, 13 quanta: the first value's window
    // (around a crossing 6 quanta early) holds the whole spread of +-6 quanta. Counted over the record's
    // points the half-width would be 6 quanta and cut the later crossings off.
    double pp = NoPointValue;
    for (int a = 0; a < 50; ++a) {
        Acquire(a, 4000, 2000);
        pp = Param(tpgXParams, xpPosJitterPp, Ch1);
    }
    EXPECT_NEAR(pp, 6e-9, 0.51e-9);
    // Clearing the statistics empties the histograms.
    ResetJitterHistograms(state);
    Acquire(0, 4000, 2000);
    EXPECT_EQ(Param(tpgXParams, xpPosJitterPp, Ch1), NoPointValue);
    // With no jitter parameter measured the histogram is released.
    ASSERT_TRUE(state.Analysis.Jitter.Src[Ch1].Hist);
    ReleaseJitterHistograms(state);
    EXPECT_FALSE(state.Analysis.Jitter.Src[Ch1].Hist);
}

}  // namespace
}  // namespace zs::test

/*
 * Turns a coarse count and an interpolator code into the time offset of the samples, and keeps the
 * code range behind that conversion up to date. CalcIPTimeOffset calls InterpolatorRange, which
 * feeds the code into the histograms and may adopt newly derived levels. The levels are derived in
 * EndOfSignal, so it has to be called between signals for the range to follow a drift.
 */
#include "instrument/Interpolator.h"

#include <algorithm>
#include <cmath>

#include "instrument/InstrumentTier.h"
#include "signal/TimeBaser.h"

namespace zs {

TInterpolAutoAdjust::TInterpolAutoAdjust()
    : FLyrHysts(static_cast<size_t>(kLayers) * kCodes, 0), FHyst(static_cast<size_t>(kCodes), 0) {}

void TInterpolAutoAdjust::AddValue(uint16_t code, int weight) {
    if (FLyrSum == 0) FLyrStartTime = Now();
    uint8_t& b = Bin(FLyr, code);
    // A bin saturates at 255, and a code whose bin is full no longer counts towards closing the
    // layer.
    if (b == 255) return;
    FLyrSum += weight;
    b = static_cast<uint8_t>(std::min(static_cast<int>(b) + weight, 255));
    FLyrMax = std::max(FLyrMax, static_cast<int>(b));
}

void TInterpolAutoAdjust::ClearLayer(int layer) {
    std::fill_n(FLyrHysts.begin() + static_cast<long>(layer) * kCodes, kCodes, uint8_t{0});
    FLyrSum = 0;
    FLyrMax = 0;
}

void TInterpolAutoAdjust::BuildCombined() {
    int k = 0;
    double height = 0;
    int left = -1, right = -1;
    for (int j = 0; j < kCodes; ++j) {
        int sum = 0;
        for (int l = 0; l < kLayers; ++l) sum += Bin(l, j);
        FHyst[static_cast<size_t>(j)] = static_cast<uint16_t>(sum);
        if (sum > 0) {
            if (left < 0) left = j;
            right = j;
            ++k;
            height += sum;
        }
    }
    // The edges need more than 1000 distinct codes. Otherwise the mean height of 0 tells
    // EndOfSignal that no range can be derived. The mean is taken over occupied codes only.
    if (k > 1000) {
        FHystLeft = static_cast<uint16_t>(left);
        FHystRight = static_cast<uint16_t>(right);
        FHystMeanHeight = height / k;
    } else {
        FHystMeanHeight = 0;
        FHystLeft = FHystRight = kNoEdge;
    }
}

void TInterpolAutoAdjust::DeriveCodes() {
    // Codes at or below half the mean height are passed over as edges. With 30000 counts over
    // 10000 codes the mean is 3 and the threshold 1.5, so a stray code seen once cannot widen the
    // range.
    const double threshold = FHystMeanHeight * 50 / 100;
    for (int j = FHystLeft; j <= FHystRight; ++j)
        if (FHyst[static_cast<size_t>(j)] > threshold) {
            FLowIPCode = static_cast<uint16_t>(j);
            break;
        }
    for (int j = FHystRight; j >= FHystLeft; --j)
        if (FHyst[static_cast<size_t>(j)] > threshold) {
            FHighIPCode = static_cast<uint16_t>(j);
            break;
        }
}

void TInterpolAutoAdjust::EndOfSignal() {
    // A slow signal closes its layer with 1000 counts once more than 30 seconds have passed since
    // the layer's first code.
    const bool slowClose =
        FLyrSum >= kSlowLayerCount && Now() - FLyrStartTime > std::chrono::seconds(kSlowLayerSeconds);
    if (!(FLyrSum >= kLayerCloseCount || slowClose)) return;
    ++FFilledLyrs;
    int part = 0;
    if (StatisticsReady(part)) {
        BuildCombined();
        // Too few distinct codes: keep filling the same layer.
        if (FHystMeanHeight == 0) return;
        DeriveCodes();
    }
    // The next layer in the ring holds the oldest counts, so it is emptied before new codes go in.
    FLyr = FLyr >= kLayers - 1 ? 0 : FLyr + 1;
    ClearLayer(FLyr);
}

bool TInterpolAutoAdjust::StatisticsReady(int& partReady) const {
    partReady = static_cast<int>(std::nearbyint(FFilledLyrs / 5.0 * 100));
    // The open layer adds its share of one fifth: 3 filled layers and 3000 counts give 60 + 10 =
    // 70 percent.
    if (partReady < 100) partReady = static_cast<int>(std::nearbyint(FLyrSum / 6000.0 * 100 / 5 + partReady));
    return FFilledLyrs > 4;
}

void TInterpolAutoAdjust::Restart() {
    // The other four layers keep their old counts, but each is cleared as it is entered, before
    // the fifth closing makes the statistics ready again.
    ClearLayer(FLyr);
    FFilledLyrs = 0;
}

// ---------------------------------------------------------------------------------------------------
double TInterpolatorState::RandomReal() {
    if (UniformReal) return UniformReal();
    return std::uniform_real_distribution<double>(0.0, 1.0)(Rng);
}

int TInterpolatorState::RandomInt(int n) {
    // An interval shorter than 4 ns leaves at most one 2 ns slot, and a distribution over an empty
    // range would be undefined.
    if (n <= 1) return 0;
    if (UniformInt) return UniformInt(n);
    return std::uniform_int_distribution<int>(0, n - 1)(Rng);
}

TInterpolatorRange InterpolatorRange(TInterpolatorState& ip, uint16_t code) {
    if (ip.AutoAdjustOn || ip.TimebaseCalibrationRunning) ip.AutoAdjust.AddValue(code, 1);
    int low = ip.LowLvl, high = ip.HighLvl;
    int part = 0;
    if (ip.AutoAdjustOn && ip.AutoAdjust.StatisticsReady(part)) {
        const int l = ip.AutoAdjust.LowIPCode(), h = ip.AutoAdjust.HighIPCode();
        if (ip.ShowMeasuredAmplitude) ip.ShowMeasuredAmplitude(h - l);
        const double full = ip.HighLvl - ip.LowLvl;
        // New levels are taken only when their width is within 4 percent of the current one: for
        // 10000 to 50000, from 38400 to 41600. The tiny margin lets widths exactly on a limit pass
        // despite rounding.
        const double lo = full * 0.96, hi = full * 1.04;
        const double amp = h - l;
        if (amp > lo - std::fabs(lo) * 1e-12 && amp < hi + std::fabs(hi) * 1e-12) {
            ip.LowLvl = low = l;
            ip.HighLvl = high = h;
            if (ip.OnLevelsAccepted) ip.OnLevelsAccepted(l, h);
        }
    }
    return {low, high - low};
}

double CalcIPTimeOffset(TInterpolatorState& ip, int coarse, uint16_t code, bool noRandom, int sampleIntervalNs,
                        int preTrigPoints, double adcRate) {
    double t = 0;
    if (!noRandom) {
        // The sample interval is counted in 2 ns slots. With 10 ns there are 5, so coarse 7 gives
        // slot 2, or 4 ns; the double remainder maps coarse -1 to slot 4. Code 0xFFFF carries no
        // position, so slot and fraction are drawn at random and the statistics stay untouched.
        const int half = sampleIntervalNs / 2;
        int k = 0;
        if (code == 0xFFFF)
            k = ip.RandomInt(half);
        else if (half > 0)
            k = ((coarse % half) + half) % half;
        t = k * 2e-9;
        if (code == 0xFFFF) {
            t += ip.RandomReal() * 2e-9;
        } else {
            const TInterpolatorRange r = InterpolatorRange(ip, code);
            // The floor of 1000 keeps the division sound when the levels lie close together or are
            // reversed.
            const double range = std::max(r.Range, 1000);
            const double f = code + ip.RandomReal();
            // With low 10000, range 40000 and code 20000 the fraction is about 0.25, which gives
            // 0.5 ns, or 1.5 ns when inverted.
            t += ip.Inversion ? (1 - (f - r.Low) / range) * 2e-9 : (f - r.Low) * 2e-9 / range;
        }
    }
    return t - preTrigPoints * (1 / adcRate);
}

int SampleIntervalNs(const TInstrumentTier& st) { return static_cast<int>(std::nearbyint(1e9 / GetAdcSampleRate(st))); }

double CalcIPTimeOffset(TInstrumentTier& st, int coarse, uint16_t code, bool noRandom) {
    TAcquisitionState& a = st.Instrument.Acq;
    const int preTrig = st.Signal.Senders.LastPreTrigPoints;
    return CalcIPTimeOffset(a.Interpolator, coarse, code, noRandom, SampleIntervalNs(st), preTrig,
                            GetAdcSampleRate(st));
}

}  // namespace zs

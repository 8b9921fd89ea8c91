/*
 * Computes frequency, magnitude and distortion values from a spectrum's bins, and jitter values
 * from a histogram of waveform hits gathered over many acquisitions. CalcSpectrumOrJitterParameter
 * is the entry: it sends jitter numbers to MeasJitter and otherwise reads the bins into a
 * TSpectrumBins for the peak search. There a bin is chosen, ChooseBinPair picks its neighbour and
 * InterpolateSpectralPeak finds the tone between the two. Jitter keeps its state per source in the
 * analysis tier, so its result depends on earlier calls until ResetJitterHistograms. A value that
 * cannot be formed is returned as NoPointValue.
 */
#include "analysis/SpectrumMeas.h"

#include <algorithm>
#include <cmath>

#include "analysis/MeasAlgorithms.h"
#include "analysis/MeasInternal.h"
#include "analysis/Measurements.h"
#include "analysis/math/Spectrum.h"
#include "common/NumericProcs.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "signal/SignalTypes.h"

namespace zs {

using meas::M;
using meas::RoundToInt;
using meas::SH;
using meas::Sig;

// ---------------------------------------------------------------------------------------------------
// Peaks of a spectrum

int32_t ChooseBinPair(const TSpectrumBins& s, double x) {
    const int32_t H = s.H;
    // NaN and infinity are refused here, before the rounding to an integer.
    if (H < 2 || !std::isfinite(x) || x > H + 0.5) return -1;
    const int32_t k = RoundToInt(x);
    // Bin 0 is the constant term: a pair never starts below bin 1.
    if (k <= 1) return 1;
    // The last bin has no right neighbour, so the pair is H - 1 and H.
    if (k >= H) return H - 1;
    // The nearest bin is paired with its larger neighbour: x = 7.2 gives pair 7, 8 when bin 8 is
    // at least as high as bin 6, else pair 6, 7.
    return s.Mag[static_cast<size_t>(k + 1)] >= s.Mag[static_cast<size_t>(k - 1)] ? k : k - 1;
}

TSpectralPeak InterpolateSpectralPeak(const TSpectrumBins& s, int32_t k) {
    TSpectralPeak p;
    if (k < 0 || k + 1 > s.H) return p;
    const double xk = s.Mag[static_cast<size_t>(k)], xk1 = s.Mag[static_cast<size_t>(k + 1)];
    // An empty left bin would divide by zero; the very large ratio pushes the tone towards bin k +
    // 1 instead. If both bins are empty the magnitude comes out as 0.
    const double r = xk == 0 ? 555555555 : xk1 / xk;
    // A tone u bins above bin k shows W(u) there and W(1 - u) in bin k + 1; their ratio grows with u, so u
    // follows from r. The rational form (a r - b) / (c r + 1) with a = 1 / (1 - r0), b = r0 a, c = 1
    // (r0 = W(1) / W(0)) is exact on the bins and halfway between them for every window, and is the first
    // guess; Newton steps kept inside the bracket then invert the window's own response, which is exact
    // between the bins too (where the rational form stays up to 0.1 bin off for the flat-top window).
    const int w = s.Window;
    const int64_t n = std::max<int64_t>(s.N, 2);
    // The bin ratio expected for a tone u bins above k, with a huge value where the response in
    // bin k vanishes.
    auto ratio = [&](double u) {
        const double d = WindowResponse(w, n, u);
        return d == 0 ? 1e300 : WindowResponse(w, n, 1 - u) / d;
    };
    // Ratios at or beyond those of a tone exactly on bin k or on bin k + 1 are pinned to that bin,
    // so u stays within 0..1.
    const double r0 = ratio(0);
    double u;
    if (r <= r0) {
        u = 0;
    } else if (r >= ratio(1)) {
        u = 1;
    } else {
        // Check of the first guess: r = r0 gives 0, r = 1 gives (1 - r0) / (2 * (1 - r0)) = 0.5,
        // and r = 1 / r0 gives 1.
        u = std::clamp((r - r0) / ((1 - r0) * (r + 1)), 0.0, 1.0);
        double lo = 0, hi = 1;
        // The tone stays between lo and hi: a ratio that is too small raises lo to u, otherwise hi
        // drops to u. The count bounds the loop if the tolerance is not reached.
        for (int i = 0; i < 60 && hi - lo > 1e-13; ++i) {
            const double f = ratio(u) - r;
            if (f == 0) break;
            (f < 0 ? lo : hi) = u;
            // The slope is a numerical difference; at the ends of 0..1 it becomes one-sided so
            // that the response is not asked for outside the pair.
            const double a = std::max(u - 1e-7, 0.0), b = std::min(u + 1e-7, 1.0);
            const double slope = (ratio(b) - ratio(a)) / (b - a);
            double next = slope > 0 ? u - f / slope : -1;
            // A step that leaves the bracket, or the -1 set for a slope that is not positive, is
            // replaced by halving. The negated test also catches NaN.
            if (!(next > lo && next < hi)) next = (lo + hi) / 2;
            const bool done = std::fabs(next - u) < 1e-13;
            u = next;
            if (done) break;
        }
    }
    // The magnitude from the larger bin, corrected by the window's response at the tone's distance from it.
    const bool fromK = xk > xk1;
    const double c = fromK ? xk : xk1;
    const double d = fromK ? u : 1 - u;
    const double atD = WindowResponse(w, n, d);
    p.Bin = k + u;
    // Without a positive response at that distance the bin's magnitude is used uncorrected.
    p.Linear = atD > 0 ? c * WindowResponse(w, n, 0) / atD : c;
    return p;
}

bool ReadSpectrumBins(const TAnalysisTier& st, int sn, TSpectrumBins& out) {
    if (sn < 0 || sn >= kMeasSourceCount) return false;
    const TSignalObj& sig = Sig(st, sn);
    if (!sig.IsModule()) return false;
    out.N = sig.KolPointsAbs();
    out.H = static_cast<int32_t>(out.N / 2);
    out.Window = sig.WindowFnc();
    // Bins 0..H are kept, so 1024 points give 513 elements.
    out.Mag.resize(static_cast<size_t>(out.H) + 1);
    for (int32_t k = 0; k <= out.H && k < out.N; ++k) {
        const double m = sig.GetModulOf_PointOfSignalAbs(k);
        // Missing and non-finite points become 0, so the comparisons and ratios of the peak search
        // work on plain numbers.
        out.Mag[static_cast<size_t>(k)] = m == NoPointValue || !std::isfinite(m) ? 0 : std::fabs(m);
    }
    // ChooseBinPair needs H of at least 2, which means four points or more.
    return out.H >= 2;
}

double DisplayedSpectrumMagnitude(const TAnalysisTier& st, int sn, double linear) {
    const TSignalObj& sig = Sig(st, sn);
    if (!sig.LogarithmicYScale()) return linear;
    // A magnitude too small for a logarithm shows the floor, never a made-up 0 dB.
    double db = 20 * std::log10(std::max(linear, 1e-300));
    // A linear 0.01 is -40 dB, or -20 dB when the unit is W.
    if (sig.OsnEdinicaYAbs() == "W") db /= 2;
    return std::max(db, kSpectrumDbFloor);
}

namespace {

// A negative Bin means no peak. Linear feeds the distortion sum, Displayed the labels and the
// magnitude results.
struct TFoundPeak {
    double Bin = -1;
    double Linear = 0;
    double Displayed = 0;
};

// The tools of one measurement on one source. It holds references, so the bins must outlive it,
// and its const methods still write labels through Anns.
struct TSpectrumContext {
    TAnalysisTier& St;
    int Sn;
    const TSpectrumBins& S;
    TMeasAnns* Anns;  // null: no labels
    const TSignalObj& Sig() const { return meas::Sig(St, Sn); }

    // The label is an element index, one less than the label number. An empty text leaves the old
    // text in place.
    void Place(int label, double bin, double displayed, const std::string& text) const {
        if (!Anns) return;
        TMeasAnnLabel& l = (*Anns)[static_cast<size_t>(label)];
        l.QuantX = RoundToInt(Sig().GetX_Quantum_for_PointOfSignal(bin));
        l.QuantY = meas::YQuant(Sig(), displayed);
        l.On = true;
        if (!text.empty()) l.Text = text;
    }
    void Off(int label) const {
        if (Anns) (*Anns)[static_cast<size_t>(label)].On = false;
    }

    // The interpolated peak of the pair at bin k (k < 1: absent).
    TFoundPeak Peak(int32_t k) const {
        TFoundPeak f;
        if (k < 1) return f;
        const TSpectralPeak p = InterpolateSpectralPeak(S, k);
        if (p.Bin < 0) return f;
        f.Bin = p.Bin;
        f.Linear = p.Linear;
        f.Displayed = DisplayedSpectrumMagnitude(St, Sn, p.Linear);
        return f;
    }

    // The strongest bin in the search band; label 3 marks it. -1 for an empty band.
    double Fundamental(bool label) const {
        const TSignalObj& sig = Sig();
        const TMeasSourceHandlers& h = SH(St, Sn);
        // The band limits are screen columns, so the bins they cover change with the horizontal
        // scale of the display.
        const double left = ValueOr(h.FFTLeft, 0), right = ValueOr(h.FFTRight, 4000);
        const int32_t lo = std::max(1, RoundToInt(sig.GetPointOfSignal_for_X_Quantum(left)));
        const int32_t hi = std::min(S.H, RoundToInt(sig.GetPointOfSignal_for_X_Quantum(right)));
        if (lo > hi) return -1;
        // Of equally high bins the lowest wins.
        int32_t best = lo;
        for (int32_t k = lo + 1; k <= hi; ++k)
            if (S.Mag[static_cast<size_t>(k)] > S.Mag[static_cast<size_t>(best)]) best = k;
        if (label) Place(2, best, DisplayedSpectrumMagnitude(St, Sn, S.Mag[static_cast<size_t>(best)]), std::string());
        // The label sits on the strongest bin, while the returned position is interpolated;
        // harmonic numbers multiply any error in it.
        return Peak(ChooseBinPair(S, best)).Bin;
    }

    TFoundPeak Harmonic(double fundamental, int n, int label, const std::string& text) const {
        TFoundPeak f;
        // The fractional position is multiplied, so 100.3 puts the third harmonic near 300.9. Past
        // the last bin the pair is -1 and the harmonic counts as absent.
        if (fundamental > 0) f = Peak(ChooseBinPair(S, n * fundamental));
        if (label >= 0) {
            if (f.Bin < 0)
                Off(label);
            else
                Place(label, f.Bin, f.Displayed, text + std::to_string(n));
        }
        return f;
    }

    // Region n (from 1) of consecutive bins at or above the peak level.
    TFoundPeak PeakRegion(int n, int label, const std::string& text) const {
        // The level is converted once and compared with linear magnitudes. With level 0.2 and bins
        // 1..4 holding 0.5, 0.7, 0.1, 0.6, region 1 peaks at bin 2 and region 2 at bin 4.
        const double level = DbToAmplitude(ValueOr(SH(St, Sn).PeakLevel, -20.0));
        int region = 0;
        int32_t k = 1;
        TFoundPeak f;
        while (k <= S.H) {
            if (S.Mag[static_cast<size_t>(k)] < level) {
                ++k;
                continue;
            }
            int32_t best = k;
            while (k <= S.H && S.Mag[static_cast<size_t>(k)] >= level) {
                if (S.Mag[static_cast<size_t>(k)] > S.Mag[static_cast<size_t>(best)]) best = k;
                ++k;
            }
            if (++region == n) {
                // The interpolated bin itself: the peak and the harmonic method agree on a tone.
                f = Peak(ChooseBinPair(S, best));
                break;
            }
        }
        if (f.Bin < 0)
            Off(label);
        else
            Place(label, f.Bin, f.Displayed, text + std::to_string(n));
        return f;
    }
};

double MeasFFTParam(TAnalysisTier& st, int sn, const TSpectrumBins& s, TMeasAnns& anns, bool frequency, bool delta) {
    const TSpectrumContext c{st, sn, s, &anns};
    const TMeasSourceHandlers& h = SH(st, sn);
    // These are region numbers for the peak method and harmonic numbers for the harmonic one.
    const int p1 = ValueOr(h.PeakLeft, 1), p2 = ValueOr(h.PeakRight, 3);
    const std::string leftText = meas::Text(st, "anPeak_L_"), rightText = meas::Text(st, "anPeak_R_");
    TFoundPeak a, b;
    if (ValueOr(h.FFTMethod, static_cast<int>(mfHarmonic)) == mfPeak) {
        // The peak method has no fundamental, so the mark left by the harmonic method is switched
        // off.
        c.Off(2);
        a = c.PeakRegion(p1, 0, leftText);
        if (delta) b = c.PeakRegion(p2, 1, rightText);
    } else {
        const double f = c.Fundamental(true);
        a = c.Harmonic(f, p1, 0, leftText);
        if (delta) b = c.Harmonic(f, p2, 1, rightText);
    }
    if (a.Bin < 0 || (delta && b.Bin < 0)) return NoPointValue;
    const double step = c.Sig().ArgNaTchkAux();
    // A frequency difference is right minus left, a magnitude difference left minus right: bins
    // 10.5 and 31.5 at step 100 give 2100, levels -10 and -30 give 20.
    if (frequency) return delta ? (b.Bin - a.Bin) * step : a.Bin * step;
    return delta ? a.Displayed - b.Displayed : a.Displayed;
}

double MeasThd(TAnalysisTier& st, int sn, const TSpectrumBins& s) {
    const TSpectrumContext c{st, sn, s, nullptr};
    const double f = c.Fundamental(false);
    const TFoundPeak a1 = c.Harmonic(f, 1, -1, std::string());
    // No fundamental (or one of no magnitude): the ratio has nothing to refer to.
    if (a1.Bin < 0 || !(a1.Linear > 0)) return NoPointValue;
    double sum = 0;
    // Harmonics 2..10 are summed as squares of linear magnitudes, so a logarithmic display does
    // not alter the result. With a fundamental of 1 and harmonics of 0.03 and 0.04 it is 5
    // percent.
    for (int n = 2; n <= 10; ++n) {
        const TFoundPeak an = c.Harmonic(f, n, -1, std::string());
        if (an.Bin >= 0) sum += an.Linear * an.Linear;
    }
    return std::sqrt(sum) / a1.Linear * 100;
}

// ---------------------------------------------------------------------------------------------------
// Jitter

std::array<double, 5> ScalesOf(const TSignalObj& sig) {
    // AddWaveform compares these five values exactly; a change in one of them restarts the
    // histogram.
    return {sig.Time_LeftScreen_Main(), sig.TimeFreq_ToDiv(), sig.VoltByDivZoom(), sig.SmartVertOffset(),
            sig.SmartVertPosition()};
}

// Points without a value are left out of both lists, which keeps each column paired with its row.
void AddSourceWaveform(const TSignalObj& sig, TJitterHitHist& hist) {
    const int32_t n = sig.KolPointsZoom();
    std::vector<int32_t> cols, rows;
    cols.reserve(static_cast<size_t>(std::max(n, 0)));
    rows.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i) {
        const double v = sig.GetZoomPointValue(i);
        if (v == NoPointValue) continue;
        cols.push_back(RoundToInt(sig.GetX_Quantum_for_PointOfSignal(i)));
        rows.push_back(meas::YQuant(sig, v));
    }
    hist.AddWaveform(cols, rows, ScalesOf(sig));
}

// Adds the pending waveform, finds the level crossing on the current one, widens the remembered
// window around it and takes the statistics of the hits gathered there.
double MeasJitter(TAnalysisTier& st, int sn, bool rising, bool rms, TMeasAnns& anns) {
    TJitterState& js = st.Analysis.Jitter;
    TJitterSourceState& j = js.Src.at(static_cast<size_t>(sn));
    TMeasState& m = M(st);
    const TSignalObj& sig = Sig(st, sn);
    // The flag is cleared after the waveform is added, so several jitter parameters on one source
    // count an acquisition once.
    if (m.JitterAddSignal.at(static_cast<size_t>(sn))) {
        js.MinHalfWidth = 0;
        if (!j.Hist) j.Hist = std::make_unique<TJitterHitHist>();
        AddSourceWaveform(sig, *j.Hist);
        m.JitterAddSignal[static_cast<size_t>(sn)] = false;
    }
    // No value is given until 50 waveforms have been gathered on the same scales.
    if (!j.Hist || j.Hist->Waveforms() < 50) return NoPointValue;

    const TMeasSourceView v = MakeSourceView(st, sn);
    const double t = MeasCrossingTime(v, nullptr, false, rising);
    if (t == NoPointValue) return NoPointValue;
    const int x = RoundToInt(sig.Get_X_QuantumOf_AuxTime(t));
    const int levelQ = v.ThrQ[prgMiddle];
    // Keeps the rows y - 4 .. y + 4 read below within 1..1023, while the labels use the unclamped
    // level.
    const int y = std::clamp(levelQ, 5, 1019);

    // The half-width: the mean edge time in X quanta of the screen (the points it shows, not the record's).
    TMeasAnns scratch{};
    // The edge time places its labels in scratch, leaving those of the jitter slot alone.
    const double edge = CalcParameterValue(st, tpgXParams, rising ? xpRiseTime : xpFallTime, sn, -1, scratch);
    int w = 0;
    if (edge != NoPointValue) w = RoundToInt(sig.Get_X_QuantumOf_AuxTime(t + edge) - sig.Get_X_QuantumOf_AuxTime(t));
    // An edge time that cannot be measured leaves w at 0, and the extent of the last window takes
    // over.
    w = std::max(w, js.MinHalfWidth);

    const int marginL = RoundToInt(sig.GetX_Quantum_for_PointOfSignal(m.Define.CountedMargins(sn, mmlrLeft)));
    const int marginR = RoundToInt(sig.GetX_Quantum_for_PointOfSignal(m.Define.CountedMargins(sn, mmlrRight)));
    const size_t pol = rising ? 0 : 1;
    // With x = 2000 and w = 30 the window is 1970..2030; a later crossing at 2010 with the same w
    // makes it 1970..2040. The margins limit only what is added now.
    j.Left[pol] = std::min(j.Left[pol], std::max(x - w, marginL));
    j.Right[pol] = std::max(j.Right[pol], std::min(x + w, marginR));

    const TJitterHitHist::TWindowStats ws = j.Hist->Window(j.Left[pol], j.Right[pol], y - 4, y + 4);
    if (ws.Hits < 10) return NoPointValue;
    // The next jitter parameter calculated, on whatever source, uses at least this half-width
    // until another waveform is added.
    js.MinHalfWidth = ws.MaxColumn - ws.MinColumn;

    const double perColumn = sig.GetAuxTimeOf_X_Quantum(1) - sig.GetAuxTimeOf_X_Quantum(0);
    double value, t1, t2;
    std::string suffix;
    if (rms) {
        value = ws.Dispersion * perColumn;
        // The two labels stand half the RMS value either side of the mean, so their distance is
        // the result.
        const double mean = sig.GetAuxTimeOf_X_Quantum(ws.Mean);
        t1 = mean - value / 2;
        t2 = mean + value / 2;
        suffix = meas::Text(st, "RMS");
    } else {
        // Hits in a single column give 0.
        value = (ws.MaxColumn - ws.MinColumn) * perColumn;
        t1 = sig.GetAuxTimeOf_X_Quantum(ws.MinColumn);
        t2 = sig.GetAuxTimeOf_X_Quantum(ws.MaxColumn);
        suffix = meas::Text(st, "an_p_p");
    }
    const double times[2] = {t1, t2};
    const char* const texts[2] = {"an_L", "an_R"};
    for (size_t i = 0; i < 2; ++i) {
        TMeasAnnLabel& l = anns[i];
        l.QuantY = levelQ;
        l.QuantX = RoundToInt(sig.Get_X_QuantumOf_AuxTime(times[i]));
        l.Text = meas::Text(st, texts[i]) + suffix;
        l.SinglePeriod = true;
        l.On = true;
    }
    return value;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------

TJitterHitHist::TJitterHitHist() : FCells(static_cast<size_t>(kColumns) * kRows, 0) {}

// FScales may stay as it is, because AddWaveform overwrites it before counting.
void TJitterHitHist::Clear() {
    std::fill(FCells.begin(), FCells.end(), 0u);
    FWaveforms = 0;
}

void TJitterHitHist::AddWaveform(std::span<const int32_t> columns, std::span<const int32_t> rows,
                                 const std::array<double, 5>& scales) {
    // A histogram never mixes waveforms laid out on different scales.
    if (FWaveforms > 0 && scales != FScales) Clear();
    FScales = scales;
    const size_t n = std::min(columns.size(), rows.size());
    for (size_t i = 0; i < n; ++i) {
        const int32_t c = columns[i], r = rows[i];
        // Points off the grid are dropped, as is row 0, which Window does not read either. The
        // waveform still counts.
        if (c < 0 || c >= kColumns || r < 1 || r >= kRows) continue;
        ++FCells[static_cast<size_t>(c) * kRows + static_cast<size_t>(r)];
    }
    ++FWaveforms;
}

TJitterHitHist::TWindowStats TJitterHitHist::Window(int left, int right, int bottom, int top) const {
    TWindowStats s;
    left = std::max(left, 0);
    right = std::min(right, kColumns - 1);
    bottom = std::max(bottom, 1);
    top = std::min(top, kRows - 1);
    double sum = 0, sum2 = 0;
    for (int c = left; c <= right; ++c) {
        uint64_t hits = 0;
        for (int r = bottom; r <= top; ++r) hits += FCells[static_cast<size_t>(c) * kRows + static_cast<size_t>(r)];
        // Empty columns are skipped, so MinColumn and MaxColumn are occupied ones. A window with
        // no hits returns all zeros.
        if (!hits) continue;
        if (s.Hits == 0) s.MinColumn = c;
        s.MaxColumn = c;
        s.Hits += hits;
        sum += static_cast<double>(hits) * c;
        sum2 += static_cast<double>(hits) * c * c;
    }
    if (s.Hits > 0) {
        const double n = static_cast<double>(s.Hits);
        s.Mean = sum / n;
        // The standard deviation: single hits in columns 10 and 12 give mean 11 and sqrt(122 -
        // 121) = 1. Rounding could make the difference slightly negative, hence the lower bound of
        // 0.
        s.Dispersion = std::sqrt(std::max(0.0, sum2 / n - s.Mean * s.Mean));
    }
    return s;
}

double CalcSpectrumOrJitterParameter(TAnalysisTier& st, int group, int number, int sn, TMeasAnns& anns) {
    if (sn < 0 || sn >= kMeasSourceCount) return NoPointValue;
    if (IsJitterParam(group, number)) {
        // Jitter needs a trace over time, so a source showing a spectrum is refused.
        if (Sig(st, sn).Spectrum()) return NoPointValue;
        const bool rising = number == xpPosJitterPp || number == xpPosJitterRMS;
        const bool rms = number == xpPosJitterRMS || number == xpNegJitterRMS;
        return MeasJitter(st, sn, rising, rms, anns);
    }
    TSpectrumBins s;
    if (!IsSpectrumGroup(group) || !ReadSpectrumBins(st, sn, s)) return NoPointValue;
    if (group == tpgFFTFreq) {
        switch (static_cast<TFFTFreqParam>(number)) {
            case ffFreq: return MeasFFTParam(st, sn, s, anns, true, false);
            case ffDeltaFreq: return MeasFFTParam(st, sn, s, anns, true, true);
        }
        return NoPointValue;
    }
    switch (static_cast<TFFTMagnParam>(number)) {
        case fmMagn: return MeasFFTParam(st, sn, s, anns, false, false);
        case fmDeltaMagn: return MeasFFTParam(st, sn, s, anns, false, true);
        case fmTHD: return MeasThd(st, sn, s);
    }
    return NoPointValue;
}

void ResetJitterHistograms(TAnalysisTier& st) {
    for (TJitterSourceState& j : st.Analysis.Jitter.Src) {
        if (j.Hist) j.Hist->Clear();
        // An inverted window, so the first crossing after a reset sets both edges through min and
        // max.
        j.Left = {4000, 4000};
        j.Right = {0, 0};
    }
}

// Frees the large cell arrays of sources without a jitter parameter; MeasJitter allocates a new
// one when a waveform is next added.
void ReleaseJitterHistograms(TAnalysisTier& st) {
    for (int sn = 0; sn < kMeasSourceCount; ++sn)
        if (!SourceHasJitterParameter(st, sn)) st.Analysis.Jitter.Src[static_cast<size_t>(sn)].Hist.reset();
}

void InstallSpectrumMeasurements(TAnalysisTier& st) {
    // The hooks keep this pointer, so the tier must stay at its address for as long as they can be
    // called.
    TAnalysisTier* p = &st;
    TMeasHooks& h = st.Analysis.Meas.Hooks;
    h.CalcSpectrumOrJitterParameter = [p](int group, int number, int sn, TMeasAnns& anns) {
        return CalcSpectrumOrJitterParameter(*p, group, number, sn, anns);
    };
    h.ResetJitterHistograms = [p] { ResetJitterHistograms(*p); };
    h.ReleaseJitterHistograms = [p] { ReleaseJitterHistograms(*p); };
}

}  // namespace zs

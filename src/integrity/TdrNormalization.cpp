/*
 * Averages step records and turns the average into a frequency-domain correction that is later
 * applied to other records. BuildStepCorrection stores the spectrum of the measured,
 * mirror-extended step, and BuildNormalizationStep divides the spectrum of an ideal step by it.
 * NormalizeTdrRecord subtracts a record's zero, multiplies its mirrored spectrum by that
 * correction and writes the result to F1 or F2. The corrections and averaged records live in the
 * unit's shared state, so a step must have been averaged, with its time axis set, before a
 * correction can be built. A record of n points needs a correction of 2n bins.
 */
#include "integrity/TdrNormalization.h"

#include <algorithm>
#include <cmath>

#include "analysis/math/ErrorFunction.h"
#include "analysis/math/Fft.h"
#include "common/NumericProcs.h"
#include "core/CoreHooks.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "integrity/IntegrityTier.h"
#include "signal/SignalObj.h"
#include "signal/TdrSettings.h"

namespace zs {

namespace {

// With 20 points n / 20 is 1, so each level still has one point to average; below that the mean
// would divide by zero.
constexpr int kFewestForLevels = 20;

// Both bounds are inclusive and last must not lie before first: 1 and 5 average five points.
double MeanOf(std::span<const double> p, int first, int last) {
    double s = 0;
    for (int i = first; i <= last; ++i) s += p[static_cast<size_t>(i)];
    return s / (last - first + 1);
}

double Value(const TDoubleEditApplHandler* h, double fallback) { return h ? h->GetValueForProgram() : fallback; }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Accumulation

TTdrAccumulator::TTdrAccumulator() {
    for (auto& a : FAcc) a.assign(kTdrMaxRecord, 0.0);
}

// The count is left alone, so callers that start over set it to 0 themselves. A length of -1 means
// that no record has fixed the length yet.
void TTdrAccumulator::Clear() {
    for (auto& a : FAcc) std::fill(a.begin(), a.end(), 0.0);
    FLength = {-1, -1};
}

void TTdrAccumulator::Start(int target) {
    // A target of at least 1 keeps the percentage from dividing by zero.
    FTarget = std::max(target, 1);
    FCount = 0;
    Clear();
}

TTdrAccumulation TTdrAccumulator::Accumulate(std::span<const double> record, TTdrRecord& dest, bool second) {
    TTdrAccumulation r;
    const int n = static_cast<int>(record.size());
    const size_t k = second ? 1 : 0;
    // A record with absent points (an equivalent-time record not filled yet) would put the absent
    // marker's huge value into the average.
    const bool absent = std::any_of(record.begin(), record.end(), [](double v) { return !(v > -3e38); });
    // NaN fails the comparison above and so counts as absent too. A refused record changes neither
    // the sums nor the count, and the percentage repeats the progress so far.
    if (n < kFewestForLevels || n > kTdrMaxRecord || absent) {
        r.Refused = true;
        r.Percentage = static_cast<int>(std::nearbyint(FCount * 100.1 / FTarget));
        return r;
    }
    if (FLength[k] >= 0 && FLength[k] != n) {
        // Averaging records of two lengths would mix points of different times.
        r.Restarted = true;
        // A first record goes on from here and becomes number 1 of the new average. Clear also
        // forgets both lengths, so the next record of each accumulator sets them again.
        FCount = 0;
        Clear();
        if (second) return r;  // this acquisition's first record went with the dropped averages
    }
    FLength[k] = n;
    // Both sums are divided by this one count, which is why the first record of an acquisition has
    // to come before the second.
    if (!second) ++FCount;
    r.Done = FCount >= FTarget;
    // With a target of 3 the counts 1, 2 and 3 give 33, 67 and 100.
    r.Percentage = static_cast<int>(std::nearbyint(FCount * 100.1 / FTarget));
    std::vector<double>& acc = FAcc[k];
    for (int i = 0; i < n; ++i) acc[static_cast<size_t>(i)] += record[static_cast<size_t>(i)];
    // The sums are kept when the target is reached: until Start is called, a further record joins
    // a longer average.
    if (r.Done && FCount > 0) {
        dest.Points.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) dest.Points[static_cast<size_t>(i)] = acc[static_cast<size_t>(i)] / FCount;
        StepLevels(dest.Points, r.StartLevel, r.EndLevel);
    }
    return r;
}

// The outermost points 0 and n - 1 are left out. For 1000 points m is 50, so the levels are the
// means of points 1..50 and 949..998.
bool StepLevels(std::span<const double> points, double& start, double& end) {
    const int n = static_cast<int>(points.size());
    if (n < kFewestForLevels) return false;
    const int m = n / 20;
    start = MeanOf(points, 1, m);
    end = MeanOf(points, n - m - 1, n - 2);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Step shapes

std::optional<double> FindHalfLevelCrossing(std::span<const double> points, double end, double start) {
    const int n = static_cast<int>(points.size());
    if (n < 12) return std::nullopt;
    const double level = (end + start) / 2;
    const double direction = end > start ? 1 : -1;
    // The sign turns a falling step into a rising one, so the loop only has to look for the change
    // from negative to zero or above.
    auto f = [&](int i) { return (points[static_cast<size_t>(i)] - level) * direction; };
    for (int i = 6; i <= n - 6; ++i) {
        const double fi = f(i);
        if (!(fi >= 0)) continue;
        const double fp = f(i - 1);
        // Only the first index can end here, since later ones follow a point that was still below
        // the level. From here on fp is below 0 and fi is not, so the two differ and the
        // interpolation is defined. With levels 0 and 1, 0.4 at point 9 and 0.6 at point 10 give
        // 9.5.
        if (fp >= 0) return std::nullopt;  // already past the half level before the search began
        return InterpolateLinear(0, i, fi, i - 1, fp);
    }
    return std::nullopt;
}

bool MirrorExtendRecord(std::vector<double>& p) {
    const int n = static_cast<int>(p.size());
    if (n < 6 || n > kTdrMaxRecord - 1) return false;
    // The end points become means of their neighbours, because the mirror hinges on them and their
    // noise would shift the whole second half.
    p[0] = MeanOf(p, 1, 5);
    p[static_cast<size_t>(n - 1)] = MeanOf(p, n - 6, n - 2);
    const double sum = p[0] + p[static_cast<size_t>(n - 1)];
    p.resize(static_cast<size_t>(2 * n));
    // For a record from 0 to 1 the sum is 1: point n repeats the end level 1 and point 2n - 1
    // returns to 0. The Fourier transform treats the record as periodic, so a jump at either join
    // would spread over the spectrum.
    for (int i = 0; i < n; ++i) p[static_cast<size_t>(n + i)] = sum - p[static_cast<size_t>(i)];
    return true;
}

void MakeIdealStep(std::span<double> points, double rise, double centre, double end, double start) {
    // A zero rise becomes a sharp step instead of 0 / 0 at the centre, which then gets the half
    // level. The factor 2.56 puts the points half a rise from the centre at -1.28 and +1.28
    // deviations, about 10 % and 90 %.
    const double r = rise != 0 ? rise : 1e-300;
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = start - NormalCdf(2.56 * (static_cast<double>(i) - (centre - 1)) / r) * (start - end);
}

// ---------------------------------------------------------------------------------------------------
// Spectra

void RecordSpectrum(std::span<const double> points, TTdrSpectrum& s) {
    s.Re.assign(points.size(), 0.0);
    s.Im.assign(points.size(), 0.0);
    RealFft(points, s.Re, s.Im);
}

bool DivideSpectra(const TTdrSpectrum& ideal, const TTdrSpectrum& step, TTdrSpectrum& correction) {
    const int n = step.Count();
    if (n == 0 || ideal.Count() != n) {
        correction.Re.clear();
        correction.Im.clear();
        return false;
    }
    double largest = 0;
    for (int k = 0; k < n; ++k)
        largest = std::max(largest, std::hypot(step.Re[static_cast<size_t>(k)], step.Im[static_cast<size_t>(k)]));
    // In a mirrored record the second half is the first one inverted, so the even bins above 0
    // cancel and hold only rounding errors. The floor masks them; a largest magnitude of 1000
    // gives a floor of 1e-6.
    const double floor = largest * 1e-9;
    correction.Re.assign(static_cast<size_t>(n), 0.0);
    correction.Im.assign(static_cast<size_t>(n), 0.0);
    for (size_t k = 0; k < static_cast<size_t>(n); ++k) {
        const double c = step.Re[k], d = step.Im[k];
        const double m2 = c * c + d * d;
        if (!(std::sqrt(m2) > floor)) continue;  // masked: nothing measured in this bin
        const double a = ideal.Re[k], b = ideal.Im[k];
        // Complex division by multiplying with the conjugate: an ideal bin of 1 over a step bin of
        // 2i gives -0.5i.
        correction.Re[k] = (a * c + b * d) / m2;
        correction.Im[k] = (b * c - a * d) / m2;
    }
    return true;
}

bool ApplyCorrection(std::span<const double> record, double zero, const TTdrSpectrum& correction,
                     std::vector<double>& out) {
    const int n = static_cast<int>(record.size());
    // This also turns away an empty correction, and it checks the range MirrorExtendRecord needs,
    // whose result is therefore not tested below.
    if (n < 6 || n > kTdrMaxRecord - 1 || correction.Count() != 2 * n) return false;
    std::vector<double> x(record.begin(), record.end());
    for (double& v : x) v -= zero;
    MirrorExtendRecord(x);
    TTdrSpectrum s;
    RecordSpectrum(x, s);
    for (size_t k = 0; k < s.Re.size(); ++k) {
        const double a = s.Re[k], b = s.Im[k], c = correction.Re[k], d = correction.Im[k];
        s.Re[k] = a * c - b * d;
        s.Im[k] = a * d + b * c;
    }
    InverseRealFft(s.Re, s.Im, x);
    // The second half is only the mirror image and is dropped. The zero is not added back, so the
    // result is counted from it.
    out.assign(x.begin(), x.begin() + n);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// The unit

bool BuildStepCorrection(TIntegrityTier& st, int ch, const TTdrRecord& zeroBasedStep) {
    if (ch < 0 || ch > 1) return false;
    // A copy, since mirroring changes the end points and doubles the length.
    std::vector<double> x = zeroBasedStep.Points;
    if (!MirrorExtendRecord(x)) return false;
    RecordSpectrum(x, st.Integrity.Tdr.Norm.Ch[static_cast<size_t>(ch)].StepSpectrum);
    return BuildNormalizationStep(st, ch);
}

bool BuildNormalizationStep(TIntegrityTier& st, int ch) {
    if (ch < 0 || ch > 1) return false;
    TTdrNormState& u = st.Integrity.Tdr.Norm;
    const TTdrChannelHandlers& c = st.Signal.Tdr.Ch[static_cast<size_t>(ch)];
    const TTdrRecord& rec = u.AveragedRecord1;
    double rise = Value(c.CorrectTime, 5e-11);
    // Rise and point spacing must share a unit for their ratio to be a number of points: 50 ps at
    // 5 ps per point is 10 points. For the distance units the rise is converted first.
    switch (TdrHorizontalUnit(st)) {
        case 2: rise = TimeToMetres(st, rise); break;
        case 3: rise = TimeToFeet(st, rise); break;
        case 4: rise = TimeToInches(st, rise); break;
        default: break;
    }
    // A record that was never averaged has a spacing of 0 and stops here, before the division.
    if (!(std::fabs(rec.Dt) >= 1e-15)) return false;
    const double r = rise / rec.Dt;
    const double centre = rec.PointOfTime(Value(c.RefPlane, 0));
    const double ampl = Value(c.RefAmplTDT, 0);
    const int n = st.Signal.YT(ch).KolPointsAbs();
    if (n < 6 || n > kTdrMaxRecord - 1) return false;
    std::vector<double> ideal(static_cast<size_t>(n));
    MakeIdealStep(ideal, r, centre, ampl, 0);
    MirrorExtendRecord(ideal);
    TTdrSpectrum t;
    RecordSpectrum(ideal, t);
    TTdrChannelCorrection& k = u.Ch[static_cast<size_t>(ch)];
    // The ideal step has the channel's present length. If that differs from the length the step
    // was measured with, the division fails and empties the correction.
    return DivideSpectra(t, k.StepSpectrum, k.CorrectionSpectrum);
}

bool CalcNormalizedTdrSignal(TIntegrityTier& st, int fn) {
    if (fn < 0 || fn > 1) return false;
    const int source = fn == 0 ? Ch1 : (GetTdrDut(st) != dutSingle ? snF1 : snCh2);
    return NormalizeTdrRecord(st, GetTdrModeValue(st) != trmdTDT, source, fn);
}

bool NormalizeTdrRecord(TIntegrityTier& st, bool notTdt, int source, int fn) {
    TSignalObj& R = st.Signal.YT(snF1 + fn);
    const TSignalObj& src = st.Signal.YT(source);
    const int ch = source == snF1 ? 0 : (source == snCh2 ? 1 : 0);
    const int n = src.KolPointsAbs();
    if (n < kFewestForLevels || n > kTdrMaxRecord - 1) return false;
    // The raw volts, whatever vertical unit the source shows.
    std::span<const double> raw = std::span<const double>(src.ReVAW()).first(static_cast<size_t>(n));
    // The zero is the mean of the first twentieth, except that TDR takes the 50 ohm zone when it
    // lies wholly inside the record.
    int first = 1, last = n / 20;
    if (notTdt) {
        const int b = src.TDRZone50OhmBegin(), e = src.TDRZone50OhmEnd();
        if (b >= 0 && e >= b && e < n) {
            first = b;
            last = e;
        }
    }
    const double zero = MeanOf(raw, first, last);
    std::vector<double> out;
    // The result goes to a separate buffer, so a failure leaves the target signal as it was.
    if (!ApplyCorrection(raw, zero, st.Integrity.Tdr.Norm.Ch[static_cast<size_t>(ch)].CorrectionSpectrum, out))
        return false;
    if (&R != &src) CopySignalEtiketka(R, src);
    R.SetSpectrum(false);
    R.SetKolPointsAbs(n);
    for (int i = 0; i < n; ++i) R.SetReAbs(i, out[static_cast<size_t>(i)]);
    R.SetTime_LeftScreen_Main(src.Time_LeftScreen_Main());
    R.SetTimeFreq_ToDiv(src.TimeFreq_ToDiv());
    R.SetFactFirstPointTime(src.FactFirstPointTime());
    R.SetDimens_X_Main(src.Dimens_X_Main());
    R.SetDimens_X_Auxiliary(src.Dimens_X_Auxiliary());
    R.SetArgNaTchkMain(src.ArgNaTchkMain());
    R.SetKSecToAux(src.KSecToAux());
    R.Set_Non_TDR_OsnEdinicaY(src.Get_Non_TDR_OsnEdinicaY());
    R.SetMiddle_Y_Value(src.Middle_Y_Value());
    R.SetVoltNaDelenieAbs(src.VoltNaDelenieAbs());
    R.SetTDRTDT_Vert_Scale(src.TDRTDT_Vert_Scale());
    R.SetTDRTDT_AmplitudeWithPolarity(src.TDRTDT_AmplitudeWithPolarity());
    R.SetTDRTDT_Zero(src.TDRTDT_Zero());
    R.SetTDRTDT_SuppressionVerticalScale(src.TDRTDT_SuppressionVerticalScale());
    R.SetTDRTDT_SuppressZero_Gain_or_RhoOhm(true);
    return true;
}

void SwitchOffTdrNormalize(TIntegrityTier& st) {
    if (HookTrue(st.Signal.Tdr.Hooks.IsNormalizationWindowOpen)) return;
    // Only a setting that is on gets written, so one that is already off sees no change.
    for (TTdrChannelHandlers& c : st.Signal.Tdr.Ch)
        if (c.Normalize && c.Normalize->GetValueForProgram()) c.Normalize->ChangeValueFromProgram(false);
}

}  // namespace zs

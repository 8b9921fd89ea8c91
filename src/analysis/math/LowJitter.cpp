/*
 * Rebuilds a data signal on a time axis corrected by two reference signals sampled along with it.
 * TLowJitterSolver first learns the levels of both references from histograms gathered over one or
 * more acquisitions, then the phase between them. CalcLowJitter() returns false until that is
 * finished. After that it turns each pair of reference samples into a fraction of a period and
 * moves the data sample to the point nearest to the time this gives. The solver and the phase
 * offset are kept in the tier's shared state between calls.
 */
#include "analysis/math/LowJitter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/AnalysisTier.h"
#include "analysis/math/MathFunctions.h"
#include "common/NumericProcs.h"
#include "signal/ScreenElementColors.h"
#include "signal/SignalState.h"

namespace zs {

namespace {

// The range of the first usable acquisition is laid on bins 100 to 5100, centred on 2600. For a
// signal from -0.5 to 0.5 the factor is 5000 and the addend 2600.
constexpr int kMidBin = 2600;
constexpr double kBinSpan = 5000;
// The references' points are read only below this count.
constexpr int32_t kMaxLowJitterPoints = 65535;

// Both forms of a missing value are refused, the marker and a NaN or infinity, since either would
// spoil the sums and bin numbers below.
bool Present(double v) { return v != NoPointValue && std::isfinite(v); }

// Limits loops over both signals to points that each of them has; a negative count becomes 0.
int32_t CommonCount(const TSignalObj& a, const TSignalObj& b) {
    return std::clamp(std::min(a.KolPointsAbs(), b.KolPointsAbs()), 0, kMaxLowJitterPoints);
}

}  // namespace

// CalcLowJitter() compares the two signal indices with its own arguments to decide whether this
// solver still fits.
TLowJitterSolver::TLowJitterSolver(int refSignal, int refDelSignal)
    : FRefSignal(refSignal),
      FRefDelSignal(refDelSignal),
      FRefYHist(std::make_unique<std::array<int64_t, kRefHistBins>>()),
      FRefDelYHist(std::make_unique<std::array<int64_t, kRefHistBins>>()) {
    FRefYHist->fill(0);
    FRefDelYHist->fill(0);
}

void TLowJitterSolver::Accumulate(const TSignalObj& ref, const TSignalObj& del, int32_t n) {
    // A zero factor means that the scale is not fixed yet. Once set it stays, so that counts from
    // later acquisitions fall into the same bins.
    if (FRefMult == 0) {
        // The limits start crossed: with no present point hi - lo is -2e9 and fails the test
        // below.
        double lo = 1e9, hi = -1e9, dlo = 1e9, dhi = -1e9;
        for (int32_t i = 0; i < n; ++i) {
            const double r = ref.GetReAbs(i), d = del.GetReAbs(i);
            if (!Present(r) || !Present(d)) continue;
            lo = std::min(lo, r), hi = std::max(hi, r);
            dlo = std::min(dlo, d), dhi = std::max(dhi, d);
        }
        // No present point, or a flat reference: no scale to lay the bins on yet.
        if (!(hi - lo > 1e-30) || !(dhi - dlo > 1e-30)) return;
        FRefMult = kBinSpan / (hi - lo);
        FRefAdd = kMidBin - (hi + lo) / 2 * FRefMult;
        FRefDelMult = kBinSpan / (dhi - dlo);
        FRefDelAdd = kMidBin - (dhi + dlo) / 2 * FRefDelMult;
    }
    for (int32_t i = 0; i < n; ++i) {
        const double r = ref.GetReAbs(i), d = del.GetReAbs(i);
        if (!Present(r) || !Present(d)) continue;
        const double br = std::nearbyint(r * FRefMult + FRefAdd), bd = std::nearbyint(d * FRefDelMult + FRefDelAdd);
        // The bins span the first acquisition's range with a margin; a value beyond it is left out.
        if (!(br >= 0 && br < kRefHistBins) || !(bd >= 0 && bd < kRefHistBins)) {
            ++FSkipped;
            continue;
        }
        // Counts pairs, not values: a sample enters both histograms or neither, so the two always
        // hold equally many.
        ++FHistPoints;
        ++(*FRefYHist)[static_cast<size_t>(br)];
        ++(*FRefDelYHist)[static_cast<size_t>(bd)];
    }
}

void TLowJitterSolver::Levels(const std::array<int64_t, kRefHistBins>& hist, double add, double mult, double& ampl,
                              double& zero) {
    int64_t sum = 0, bins = 0;
    for (int64_t c : hist)
        if (c > 0) sum += c, ++bins;
    ampl = zero = 0;
    // With no occupied bin the average would divide by zero; the outputs are already 0.
    if (bins == 0) return;
    const double m = std::nearbyint(static_cast<double>(sum) / static_cast<double>(bins));
    int lo = -1, hi = -1, first = -1, last = -1;
    for (int b = 0; b < kRefHistBins; ++b) {
        const auto c = static_cast<double>(hist[static_cast<size_t>(b)]);
        if (c > 0) {
            if (first < 0) first = b;
            last = b;
        }
        if (c > m) {
            if (lo < 0) lo = b;
            hi = b;
        }
    }
    // Every bin as full as the mean: the occupied range itself.
    if (lo < 0) lo = first, hi = last;
    const double vhi = (hi - add) / mult, vlo = (lo - add) / mult;
    ampl = (vhi - vlo) / 2;
    zero = (vhi + vlo) / 2;
}

void TLowJitterSolver::DeriveAmplitudes() {
    Levels(*FRefYHist, FRefAdd, FRefMult, FRefAmpl, FRefZero);
    Levels(*FRefDelYHist, FRefDelAdd, FRefDelMult, FRefDelAmpl, FRefDelZero);
    // MeasurePhase() divides by both amplitudes, so it may run only when neither is practically
    // zero.
    FAmplitudesKnown = FRefAmpl > 1e-30 && FRefDelAmpl > 1e-30;
}

// Plots the normalised references against each other and uses only samples near the two diagonals,
// where |x| and |y| nearly agree. The distance from the centre is gathered separately for equal
// and for opposite signs.
void TLowJitterSolver::MeasurePhase(const TSignalObj& ref, const TSignalObj& del, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const double r = ref.GetReAbs(i), d = del.GetReAbs(i);
        if (!Present(r) || !Present(d)) continue;
        const double x = (r - FRefZero) / FRefAmpl, y = (d - FRefDelZero) / FRefDelAmpl;
        if (DiffersByPercent(10, std::fabs(x), std::fabs(y))) continue;
        (x * y <= 0 ? FStatDifferSignum : FStatEqualSignum).AddItem(std::sqrt(x * x + y * y));
    }
    if (FStatDifferSignum.n() > 100 && FStatEqualSignum.n() > 100 && FStatEqualSignum.M() > 0) {
        FPhaseFound = true;
        // For two sines of equal frequency shifted by 60 degrees the diagonal distances are 0.707
        // and 1.225. Their ratio 0.577 is the tangent of half the shift, and doubling the 30
        // degrees gives 60 back.
        FDelayPhase = 2 * std::atan(FStatDifferSignum.M() / FStatEqualSignum.M());
    }
}

// Advances the learning by one acquisition and does nothing once the phase is known. The
// acquisition that completes the histograms also derives the amplitudes and is used at once for
// the phase.
void TLowJitterSolver::UseNewSignals(const TSignalObj& ref, const TSignalObj& del) {
    if (FPhaseFound) return;
    const int32_t n = CommonCount(ref, del);
    if (FHistPoints < kLowJitterLearnSamples) {
        Accumulate(ref, del, n);
        if (FHistPoints < kLowJitterLearnSamples) return;
        DeriveAmplitudes();
    }
    if (FAmplitudesKnown) MeasurePhase(ref, del, n);
}

void TLowJitterSolver::GetReferenceParameters(double& RA, double& R0, double& DelPhaseDegree, double& D0,
                                              double& DA) const {
    // The solver keeps half the distance between the levels; callers get the full distance, and
    // the phase in degrees instead of radians.
    RA = 2 * FRefAmpl;
    R0 = FRefZero;
    DA = 2 * FRefDelAmpl;
    D0 = FRefDelZero;
    DelPhaseDegree = FDelayPhase * 180 / std::numbers::pi;
}

// ---------------------------------------------------------------------------------------------------
void CreateLowJitterCommands(TAnalysisTier& st, int n) {
    TRootTreeSpider& root = st.Root();
    TAnalysisTier* p = &st;
    TLowJitterHandlers& h = st.Analysis.Math.F.at(static_cast<size_t>(n)).H.LJ;
    const std::string pre = "F" + std::to_string(n + 1) + ":LJ:";
    // Captures by value, because the handlers outlive this call.
    auto modes = [p, n](TAppleHandler*) { EnableLowJitterParameters(*p, n); };
    h.XParMode = root.AddRadioSwCommand(pre + "XParMode", {.AfterChange = modes, .ItemMnemonics = "Auto,Manual"});
    h.YParMode = root.AddRadioSwCommand(pre + "YParMode", {.AfterChange = modes, .ItemMnemonics = "Auto,Manual"});
    // The mode switches above are registered before these edits, so EnableLowJitterParameters()
    // tests each handler for null.
    h.Freq = root.AddDoubleNewEditSwCommand(pre + "Freq", {.Atom = 1,
                                                           .FineStep = 0.001,
                                                           .FineStepMode = tasmAccurasy,
                                                           .CoarseStepMode = tasm12510,
                                                           .Max = 2.5e10,
                                                           .Mid = 5e9,
                                                           .Min = 1e4,
                                                           .ResultDigits = 6,
                                                           .MegaMicro = ammBoth,
                                                           .Dimension = "Hz",
                                                           .InitVal = 5e9});
    h.Phase = root.AddDoubleNewEditSwCommand(pre + "Phase", {.FineStep = 0.1,
                                                             .CoarseStep = 1,
                                                             .Max = 175,
                                                             .Mid = 90,
                                                             .Min = 5,
                                                             .ResultDigits = 4,
                                                             .Dimension = "°",
                                                             .InitVal = 90});
    const uint64_t ch3 = SignalColorBits(snCh3, true, false), ch4 = SignalColorBits(snCh4, true, false);
    auto ampl = [&](const char* key, uint64_t bits) {
        return root.AddDoubleNewEditSwCommand(pre + key, {.FineStep = 0.01,
                                                          .CoarseStep = 0.05,
                                                          .Max = 1.5,
                                                          .Mid = 0.5,
                                                          .Min = 0.1,
                                                          .ResultDigits = 4,
                                                          .MegaMicro = ammBoth,
                                                          .Dimension = "V",
                                                          .SourceBits = bits,
                                                          .InitVal = 0.5});
    };
    auto offset = [&](const char* key, uint64_t bits) {
        return root.AddDoubleNewEditSwCommand(pre + key, {.FineStep = 0.005,
                                                          .CoarseStep = 0.02,
                                                          .Max = 0.3,
                                                          .Mid = 0,
                                                          .Min = -0.3,
                                                          .ResultDigits = 4,
                                                          .MegaMicro = ammBoth,
                                                          .Dimension = "V",
                                                          .SourceBits = bits,
                                                          .InitVal = 0.3});
    };
    h.RefAmpl = ampl("RefAmpl", ch3);
    h.RefOffset = offset("RefOffset", ch3);
    h.DelRefAmpl = ampl("DelRefAmpl", ch4);
    h.DelRefOffset = offset("DelRefOffset", ch4);
}

void EnableLowJitterParameters(TAnalysisTier& st, int n) {
    TLowJitterHandlers& h = st.Analysis.Math.F.at(static_cast<size_t>(n)).H.LJ;
    // In Auto mode the matching edits are locked against the user; a mode switch that does not
    // exist counts as Auto.
    const bool xAuto = ValueOr(h.XParMode, 0) == 0, yAuto = ValueOr(h.YParMode, 0) == 0;
    for (TAppleHandler* c : {static_cast<TAppleHandler*>(h.Phase), static_cast<TAppleHandler*>(h.Freq)})
        if (c) c->SetDisabled(xAuto);
    for (TAppleHandler* c : {static_cast<TAppleHandler*>(h.RefAmpl), static_cast<TAppleHandler*>(h.RefOffset),
                             static_cast<TAppleHandler*>(h.DelRefAmpl), static_cast<TAppleHandler*>(h.DelRefOffset)})
        if (c) c->SetDisabled(yAuto);
}

bool CalcLowJitter(TAnalysisTier& st, int data, int ref, int del, int n, TSignalObj& result) {
    TLowJitterState& lj = st.Analysis.Math.LowJitter;
    TLowJitterHandlers& h = st.Analysis.Math.F.at(static_cast<size_t>(n)).H.LJ;
    // The solver is not kept per function. A different pair of references replaces it, and
    // learning starts from the beginning.
    if (!lj.Solver || lj.Solver->RefSignal() != ref || lj.Solver->RefDelSignal() != del)
        lj.Solver = std::make_unique<TLowJitterSolver>(ref, del);
    const TSignalObj& R = st.Signal.YT(ref);
    const TSignalObj& D = st.Signal.YT(del);
    if (!lj.Solver->RefSignalsMeasured()) {
        lj.Solver->UseNewSignals(R, D);
        // Still learning: the result signal has not been touched at this point.
        if (!lj.Solver->RefSignalsMeasured()) return false;
        double ra, r0, phase, d0, da;
        lj.Solver->GetReferenceParameters(ra, r0, phase, d0, da);
        // Only the parameters in Auto mode follow what was learnt.
        if (ValueOr(h.XParMode, 0) == 0 && h.Phase) h.Phase->ChangeValueFromProgram(phase);
        if (ValueOr(h.YParMode, 0) == 0) {
            if (h.RefAmpl) h.RefAmpl->ChangeValueFromProgram(ra);
            if (h.RefOffset) h.RefOffset->ChangeValueFromProgram(r0);
            if (h.DelRefAmpl) h.DelRefAmpl->ChangeValueFromProgram(da);
            if (h.DelRefOffset) h.DelRefOffset->ChangeValueFromProgram(d0);
        }
    }
    const TSignalObj& X = st.Signal.YT(data);
    // Read before the labels are copied and the length is set, so that the test below can tell
    // whether the length changed.
    const int32_t before = result.KolPointsAbs();
    if (&result != &X) CopySignalEtiketka(result, X);
    const int32_t count = std::clamp(X.KolPointsAbs(), 0, kMaxLowJitterPoints);
    result.SetKolPointsAbs(X.KolPointsAbs());
    // Points no sample lands on keep what they held, unless the record's length changed.
    if (before != result.KolPointsAbs()) std::fill_n(result.ReVAW().begin(), result.KolPointsAbs(), NoPointValue);
    const double T = 1 / ValueOr(h.Freq, 5e9);
    const double ar = ValueOr(h.RefAmpl, 0.5), orf = ValueOr(h.RefOffset, 0.3);
    const double ad = ValueOr(h.DelRefAmpl, 0.5), od = ValueOr(h.DelRefOffset, 0.3);
    // Every sample needs all three signals, so the shortest of them ends the loop.
    const int32_t n3 = std::min({count, CommonCount(R, D)});
    const double pi2 = 2 * std::numbers::pi;
    for (int32_t i = 0; i < n3; ++i) {
        const double v = X.GetReAbs(i), r = R.GetReAbs(i), d = D.GetReAbs(i);
        if (!Present(v) || !Present(r) || !Present(d)) continue;
        const double t = result.GetMainTimeOf_PointOfSignal(i);
        const double c = t / T;
        // Learnt amplitudes are full swings, so x and y then reach about 0.5 instead of 1. That
        // does no harm, because only their signs and their ratio are used, and both are scaled
        // alike.
        const double x = (r - orf) / ar;
        double y = (d - od) / ad;
        // Avoids dividing by zero. The tiny positive value selects the last branch, where a
        // positive x gives an angle near a quarter turn and a negative x one near three quarters.
        if (y == 0) y = 1e-9;
        const double q = x / y;
        double angle;
        // The arctangent covers only half a turn, so the signs choose the rest and the angle runs
        // from 0 up to one full turn. For x = 1, y = -1 it is an eighth of a turn, for 1, 1 three
        // eighths, and for -1, -1 seven eighths.
        if (x >= 0 && y < 0)
            angle = -std::atan(q);
        else if (x < 0 && y < 0)
            angle = pi2 - std::atan(q);
        else
            angle = std::numbers::pi - std::atan(q);
        const double f = angle / pi2;
        // The offset is captured at the first sample there is (point 0 may be absent).
        if (lj.PhaseOffset > 50000) lj.PhaseOffset = (c - std::trunc(c)) - f;
        const double g = lj.PhaseOffset + f;
        // Picks the whole period that brings the measured phase closest to the nominal time, so a
        // timing error must stay under half a period. With a period of 0.2 ns, a nominal 1.05 ns
        // is 5.25 periods; a measured fraction of 0.30 gives k = 5 and a corrected time of 1.06
        // ns.
        const double k = std::nearbyint(c - g);
        const double t2 = (k + g) * T;
        const double j = std::nearbyint(result.GetPointOfSignal_for_MainTime(t2));
        // A corrected time can fall outside the record, and such a sample is dropped. When two
        // samples reach the same point, the later one stays.
        if (j >= 0 && j < result.KolPointsAbs()) result.SetReAbs(static_cast<int32_t>(j), v);
    }
    return true;
}

// The next CalcLowJitter() makes a new solver and learns again; the values already written to the
// controls stay.
void FreeLowJitterSolver(TAnalysisTier& st) { st.Analysis.Math.LowJitter.Solver.reset(); }

}  // namespace zs

/*
 * Decides which math functions are out of date and recomputes them in dependency order, using the
 * signal statuses and a stored settings signature per function as shared state.
 * SostaritjIliOtklFuncSpectrGdeNado first turns a changed or missing operand into a status of the
 * dependent function. ReCalculateFuncAndSpectrGdeNado then computes enabled functions whose
 * operands hold valid results, and records the new signature and status. Both repeat over F1 to
 * F4, because a function may take a later one as operand. Calculation, layers and settings are
 * reached through hooks that may be unset.
 */
#include "signal/Recalculation.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "common/Assert.h"
#include "common/DialogService.h"
#include "framework/EditApplHandler.h"
#include "framework/SettingsAccess.h"
#include "framework/SettingsEnv.h"
#include "signal/SignalState.h"

namespace zs {

namespace {

// Memories are never recomputed from settings: one fixed signature for all four.
constexpr int32_t kMemorySignature = 19990411;

// Signatures wrap instead of trapping: they only have to change whenever an input changes.
int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }

// Reduces x modulo 2^32 first, so that the cast to a 64-bit integer stays in range. Negative
// values wrap (-1 becomes 4294967295), and NaN or infinity gives 0.
uint32_t NearestU(double x) {
    if (!std::isfinite(x)) return 0;
    const double r = std::nearbyint(std::fmod(x, 4294967296.0));
    return static_cast<uint32_t>(static_cast<int64_t>(r));
}

// Relies on the order of tSigStatus: ssCalculated and the values above it count as holding a
// result.
bool IsValid(tSigStatus s) { return s >= ssCalculated; }

// The nine leading significant digits of x as an integer; 0 below 1e-40 in magnitude.
uint32_t LeadingDigits(double x) {
    // Zero would never leave the second loop and infinity never the first, so both end here.
    // Otherwise 0.5 is scaled up to 500000000.
    if (!std::isfinite(x) || std::fabs(x) < 1e-40) return 0;
    while (std::fabs(x) > 1e9) x /= 10;
    while (std::fabs(x) < 1e8) x *= 10;
    return static_cast<uint32_t>(static_cast<int64_t>(std::nearbyint(x)));
}

}  // namespace

// Without the count hook a function has no operands, so each k gives snNone. The source hook takes
// the function counted from 0 but the operand counted from 1.
int FunctionArgument(TSignalState& sg, int k, int sn) {
    ZS_ASSERT(k >= 1 && k <= 4, "неправильный номер аргумента");
    ZS_ASSERT(IsFunctionSignal(sn), "неправильный сигнал-функция");
    const int count = sg.Hooks.GetFunctionSourceOperandCount ? sg.Hooks.GetFunctionSourceOperandCount(sn) : 0;
    if (k > count || !sg.Hooks.GetFunctionOperandSource) return snNone;
    return sg.Hooks.GetFunctionOperandSource(sn - snF1, k);
}

bool SomeArgumentAbsent(TSignalState& sg, int sn) {
    for (int k = 1; k <= 4; ++k) {
        const int a = FunctionArgument(sg, k, sn);
        if (IsYTSignal(a) && sg.SignalStatus.GetSigStatus(a) == ssIsAbsent) return true;
    }
    return false;
}

// True if an operand awaits recalculation, or if the settings no longer give the signature stored
// at the last calculation.
bool ArgumentsChanged(TSignalState& sg, int sn) {
    for (int k = 1; k <= 4; ++k) {
        const int a = FunctionArgument(sg, k, sn);
        if (IsYTSignal(a) && sg.SignalStatus.GetSigStatus(a) == ssMustRecalc) return true;
    }
    return sg.SignalStatus.GetIntegralArgumena(sn) != FunctionSettingsSignature(sg, sn);
}

bool ArgumentsReady(TSignalState& sg, int sn) {
    for (int k = 1; k <= 4; ++k) {
        const int a = FunctionArgument(sg, k, sn);
        if (IsYTSignal(a) && !IsValid(sg.SignalStatus.GetSigStatus(a))) return false;
    }
    return true;
}

void MarkChannelAndFunctionSignalsAbsent(TSignalState& sg) {
    // Depends on the channels and functions having consecutive signal numbers from Ch1 to snF4.
    for (int i = Ch1; i <= snF4; ++i) sg.SignalStatus.SetSigStatus(i, ssIsAbsent);
}

void SostaritjIliOtklFuncSpectrGdeNado(TSignalState& sg) {
    TStatusSignalov& ss = sg.SignalStatus;
    // Repeats until a pass ages nothing. A function that reads an earlier one follows in the same
    // pass; if F1 reads F2, F1 notices the change of F2 only in the next pass.
    for (int pass = 1; pass <= 10; ++pass) {
        bool changed = false;
        for (int s = snF1; s <= snF4; ++s) {
            if (sg.SignalSources.GetEnablity(s)) {
                if (ss.GetSigStatus(s) != ssIsAbsent && SomeArgumentAbsent(sg, s)) {
                    if (sg.Hooks.DestroySignalLayer) sg.Hooks.DestroySignalLayer(s);
                    ss.SetSigStatus(s, ssIsAbsent);
                    changed = true;
                }
                // Read again because the block above may have just set it to absent; such a
                // function stays absent here, as its operand is still missing.
                const tSigStatus now = ss.GetSigStatus(s);
                // An absent function revives once no operand is absent, and a painted one ages
                // when its inputs change. One already at ssMustRecalc is left alone, which lets
                // the passes come to rest.
                if ((now == ssIsAbsent && !SomeArgumentAbsent(sg, s)) ||
                    ((now == ssPainted || now == ssMustRepainting) && ArgumentsChanged(sg, s))) {
                    ss.SetSigStatus(s, ssMustRecalc);
                    changed = true;
                }
            } else if (ss.GetSigStatus(s) != ssIsAbsent) {
                if (sg.Hooks.DestroySignalLayer) sg.Hooks.DestroySignalLayer(s);
                ss.SetSigStatus(s, ssIsAbsent);
            }
        }
        if (!changed) return;
    }
    // Reached only when all ten passes still changed something.
    ShowErrorMessage(sg, SignalText(sg.Env, "FunctionsRecalcLooped"));
}

// Without the calculation hook the result is false, which the caller treats as a failed
// calculation.
bool CalcAndDrawFuncOrSpectr(TSignalState& sg, int sn) {
    ZS_ASSERT(IsFunctionSignal(sn), "CalcAndDrawFuncOrSpectr - странный аргумент!");
    return sg.Hooks.CalculateFunction ? sg.Hooks.CalculateFunction(sn - snF1) : false;
}

void ReCalculateFuncAndSpectrGdeNado(TSignalState& sg) {
    TStatusSignalov& ss = sg.SignalStatus;
    bool failed[4] = {false, false, false, false};
    // Four passes cover the longest chain in the worst order: if F1 needs F2, F2 needs F3 and F3
    // needs F4, the passes compute F4, F3, F2 and F1 in turn.
    for (int pass = 1; pass <= 4; ++pass) {
        bool success = false;
        for (int s = snF1; s <= snF4; ++s) {
            if (!sg.SignalSources.GetEnablity(s) || IsValid(ss.GetSigStatus(s)) || !ArgumentsReady(sg, s)) continue;
            ss.SetIntegralArgumena(s, FunctionSettingsSignature(sg, s));
            if (CalcAndDrawFuncOrSpectr(sg, s)) {
                // Taken again so that the stored signature matches the settings as they stand
                // after the calculation.
                ss.SetIntegralArgumena(s, FunctionSettingsSignature(sg, s));
                ss.SetSigStatus(s, ssPainted);
                failed[s - snF1] = false;
                success = true;
            } else {
                // Remembers that the operands were ready, so that a failed calculation is not
                // reported below as a loop. It is tried again if another function succeeds in this
                // pass.
                failed[s - snF1] = true;
            }
        }
        if (!success) break;
    }
    std::string list;
    // What is left at ssMustRecalc without a failed attempt never had its operands ready, so it
    // waits on itself, on another function or on an operand without a result.
    for (int s = snF1; s <= snF4; ++s)
        if (sg.SignalSources.GetEnablity(s) && ss.GetSigStatus(s) == ssMustRecalc && !failed[s - snF1]) {
            list += sg.SignalNames[static_cast<size_t>(s)] + ", ";
            // Never computed: its object still holds the points of an earlier result, which nobody may
            // take for this one. The ageing makes it computable again once an operand is no longer absent.
            if (sg.Hooks.DestroySignalLayer) sg.Hooks.DestroySignalLayer(s);
            ss.SetSigStatus(s, ssIsAbsent);
        }
    if (list.empty()) {
        // Forgetting the last text lets the same loop be reported again if it comes back later.
        sg.LoopedFunctionsText.clear();
        return;
    }
    list.resize(list.size() - 2);
    const std::string text = FormatTextWithString(SignalText(sg.Env, "FuncSZacyclilisj"), list);
    // The same set of functions is reported once, not on each call.
    if (text == sg.LoopedFunctionsText) return;
    sg.LoopedFunctionsText = text;
    ShowErrorMessage(sg, text);
}

int32_t FunctionSettingsSignature(TSignalState& sg, int sn) {
    if (IsChannelSignal(sn)) return 0;
    if (IsMemorySignal(sn)) return kMemorySignature;
    if (sn == snXY) {
        const auto [x, y] = sg.Hooks.XYAxisSources ? sg.Hooks.XYAxisSources() : std::pair<double, double>{0, 0};
        // The unequal weights make the order count: sources 1 and 2 give 103, 2 and 1 give 203.
        return Wrap(101u * NearestU(x) + NearestU(y));
    }
    ZS_ASSERT(IsFunctionSignal(sn), "Unknown Signal");
    TFunctionSignatureInputs in;
    if (sg.Hooks.FunctionSignatureInputs) in = sg.Hooks.FunctionSignatureInputs(sn - snF1);
    // The display settings that the calculation copies into the signal object.
    const double v = in.SpectrumComponent + 37 * in.Offset - 1001 * in.Position - 1981 * in.dBScale +
                     1757 * in.dBPosition + 19 * in.dBOffset + 199 * in.PhasePosition + 1001 * in.PhaseScale -
                     11 * in.PhaseOffset - 177 * in.Scale - 17.0 * in.LogarithmicView;
    // Const and the display settings are summed before the digits are taken, so a change too small
    // to show in nine digits of the sum leaves the signature as it was.
    const uint32_t c = LeadingDigits(in.Const + v);
    const auto u = [](int x) { return static_cast<uint32_t>(x); };
    return Wrap(c + 1001u * u(in.Operation) + 101u * u(in.Source[0]) + 74u * u(in.Source[2]) + 37u * u(in.Source[3]) +
                u(in.Source[1]));
}

// Builds on the function signature, so a recalculation setting also changes the zoom one. Factors
// are multiplied before rounding to make small steps count: a vertical factor of 1 adds 2777,
// 1.001 adds 2780.
int32_t ZoomSettingsSignature(TSignalState& sg, int sn, int zone) {
    const TSignalHooks& h = sg.Hooks;
    const double vf = h.ZoneVertFactor ? h.ZoneVertFactor(zone, sn) : 1;
    const double hf = h.ZoneHorFactor ? h.ZoneHorFactor(zone) : 1;
    const double hp = h.ZoneHorPosition ? h.ZoneHorPosition(zone) : 0;
    const double vp = h.ZoneVertPosition ? h.ZoneVertPosition(zone, sn) : 0;
    const int persistence = h.PersistenceOfSource ? h.PersistenceOfSource(sn) : 0;
    return Wrap(NearestU(2777 * vf) + static_cast<uint32_t>(FunctionSettingsSignature(sg, sn)) + NearestU(23 * hf) -
                NearestU(2687 * hp) + 3571u * static_cast<uint32_t>(persistence) - NearestU(3547 * vp));
}

// Interpolates linearly and needs index >= 1. With index 5, values 2 and 6 and level 3 the result
// is 5 - 3/4 = 4.25; a level outside the two values extrapolates.
double CrossingPointOfZoomValue(TSignalState& sg, int sn, int index, double level) {
    TSignalObj& o = sg.YT(sn);
    const double b = o.GetZoomPointValue(index - 1);
    const double c = o.GetZoomPointValue(index);
    // Equal values have no slope to divide by, so the middle of the interval is returned.
    if (b == c) return index - 0.5;
    return index - (c - level) / (c - b);
}

void ShowErrorMessage(TSignalState& sg, const std::string& text) {
    (sg.Env ? sg.Env->DialogService() : DefaultDialogService()).ShowMessage(text);
}

// The visible span is 100 / factor around centre, and ten units make a division: factor 2 and
// centre 50 give (50 - 25) / 10 = 2.5. The factor must not be 0.
double ZoomLeftInDivisions(double factor, double centre) { return (centre - 50 / factor) / 10; }

// Blocks the calling thread and handles no events meanwhile. The steady clock keeps the wait
// unaffected by changes of the system time.
void WaitWithHourglass(TSignalState& sg, int ms) {
    if (sg.Hooks.SetBusyCursor) sg.Hooks.SetBusyCursor(true);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) std::this_thread::yield();
    if (sg.Hooks.SetBusyCursor) sg.Hooks.SetBusyCursor(false);
}

void GenerateDivisionByZero() { throw EDivByZero(); }

}  // namespace zs

/*
 * Keeps the vertical scale settings of the math functions and decides when a computed result may
 * overwrite them. CreateFunctionScaleCommands files the settings of one function, and their change
 * handlers end in AfterFunctionCalculated for its signal. ApplyFunctionScale works in the other
 * direction: it compares a proposal with the function's ScaleRecord and writes the volt scale and
 * offset if the difference is large enough. ApplyFunctionScaleSettings copies the settings into
 * the signal object, while UpdateFunctionScaleControls asks that object what kind of result it
 * holds to choose between the volt, dB and phase settings.
 */
#include "analysis/math/MathScales.h"

#include <cmath>

#include "analysis/AnalysisTier.h"
#include "analysis/math/MathFunctions.h"
#include "common/DotFormat.h"
#include "framework/SettingsAccess.h"
#include "signal/AcqSettingsCommon.h"
#include "signal/ScreenElementColors.h"
#include "signal/SignalState.h"

namespace zs {

namespace {

// n is the function index 0..3, not the signal number; callers holding a signal subtract snF1
// first. An index outside the array throws from at().
TFunctionScaleHandlers& ScaleH(TAnalysisTier& st, int n) {
    return st.Analysis.Math.F.at(static_cast<size_t>(n)).H.Scale;
}

double ScaleReal(const TDoubleEditApplHandler* h, double fallback) { return ValueOr(h, fallback); }

// Takes the positive sense of both flags and inverts them for the handler. A null handler is
// skipped, so the groups can be walked before their settings exist.
void Show(TAppleHandler* h, bool shown, bool enabled) {
    if (!h) return;
    h->SetInvisible(!shown);
    h->SetDisabled(!enabled);
}

// Shared reaction to a change of a numeric scale setting. The signal's layer is destroyed before
// AfterFunctionCalculated runs, so a layer made with the old scale is not left behind.
void ScaleChanged(TAnalysisTier& st, int n) {
    const int sn = snF1 + n;
    CallHook(st.Signal.Hooks.DestroySignalLayer, sn);
    AfterFunctionCalculated(st, sn);
}

// Nearest integer, halves to even, kept finite.
double Nearest(double x) { return std::isfinite(x) ? std::nearbyint(x) : 0; }

}  // namespace

void CreateFunctionScaleCommands(TAnalysisTier& st, int n) {
    TRootTreeSpider& root = st.Root();
    // The handlers below outlive this call, so they capture this pointer and the indexes by value;
    // a captured reference to a local would dangle. The position helper may capture by reference
    // because it is used inside this function alone.
    TAnalysisTier* p = &st;
    TFunctionScaleHandlers& h = ScaleH(st, n);
    const std::string pre = "F" + std::to_string(n + 1) + ":";
    const int sn = snF1 + n;
    const uint64_t bits = SignalColorBits(sn, true, false);
    auto changed = [p, n](TAppleHandler*) { ScaleChanged(*p, n); };

    // Unlike the numeric settings, the two selectors also refresh the controls, since their choice
    // can decide which scale group applies. They do so before AfterFunctionCalculated and do not
    // destroy the layer themselves.
    h.ComplexScale = root.AddRadioSwCommand(pre + "ComplexScale", {.AfterChange =
                                                                       [p, sn](TAppleHandler*) {
                                                                           BreakAcq(*p);
                                                                           UpdateFunctionScaleControls(*p, sn);
                                                                           AfterFunctionCalculated(*p, sn);
                                                                       },
                                                                   .ItemMnemonics = "Magnitude,Phase,Real,Imaginary"});
    h.VScaleType = root.AddRadioSwCommand(pre + "VScaleType", {.AfterChange =
                                                                   [p, sn](TAppleHandler*) {
                                                                       UpdateFunctionScaleControls(*p, sn);
                                                                       AfterFunctionCalculated(*p, sn);
                                                                   },
                                                               .ItemMnemonics = "Linear,Logarithm"});
    // The three positions of the scales (volts, dB, phase) move the trace alike, by divisions.
    auto position = [&](const char* name) {
        return root.AddDoubleNewEditSwCommand(pre + name, {.AfterChange = changed,
                                                           .FineStep = 0.005,
                                                           .CoarseStep = 0.25,
                                                           .Max = 10,
                                                           .Mid = 0,
                                                           .Min = -10,
                                                           .ResultDigits = 4,
                                                           .Dimension = "div",
                                                           .SourceBits = bits});
    };
    // These limits hold until the first accepted proposal. ApplyFunctionScale then replaces the
    // atom, range, middle and unit with ones derived from the result, so the 1e-6..1e6 range is a
    // starting state, not a lasting rule.
    h.VoltScale = root.AddDoubleNewEditSwCommand(pre + "VoltScale", {.AfterChange = changed,
                                                                     .Atom = 1e-9,
                                                                     .FineStep = 0.01,
                                                                     .FineStepMode = tasmAccurasy,
                                                                     .CoarseStepMode = tasm12510,
                                                                     .Max = 1e6,
                                                                     .Mid = 1,
                                                                     .Min = 1e-6,
                                                                     .ResultDigits = 4,
                                                                     .MegaMicro = ammBoth,
                                                                     .Dimension = "V/div",
                                                                     .SourceBits = bits,
                                                                     .InitVal = 1});
    h.VoltPosit = position("VoltPosit");
    // The steps and limits here are starting values too: a recentring in ApplyFunctionScale sets
    // them from the proposed scale and takes the unit from the signal.
    h.VoltOffset = root.AddDoubleNewEditSwCommand(pre + "VoltOffset", {.AfterChange = changed,
                                                                       .FineStep = 0.005,
                                                                       .CoarseStep = 0.05,
                                                                       .Max = 1e6,
                                                                       .Mid = 0,
                                                                       .Min = -1e6,
                                                                       .ResultDigits = 12,
                                                                       .MegaMicro = ammBoth,
                                                                       .Dimension = "V",
                                                                       .SourceBits = bits});
    h.VoltOffset->SetReverse(true);
    h.DBScale = root.AddDoubleNewEditSwCommand(pre + "DBScale", {.AfterChange = changed,
                                                                 .FineStep = 1,
                                                                 .CoarseStepMode = tasm12510,
                                                                 .Max = 120,
                                                                 .Mid = 20,
                                                                 .Min = 1,
                                                                 .ResultDigits = 4,
                                                                 .Dimension = "dB",
                                                                 .SourceBits = bits,
                                                                 .InitVal = 20});
    h.DBPosit = position("DBPosit");
    h.DBOffset = root.AddDoubleNewEditSwCommand(pre + "DBOffset", {.AfterChange = changed,
                                                                   .FineStep = 1,
                                                                   .CoarseStep = 10,
                                                                   .Max = 100,
                                                                   .Mid = 0,
                                                                   .Min = -100,
                                                                   .ResultDigits = 4,
                                                                   .Dimension = "dB",
                                                                   .SourceBits = bits});
    h.DBOffset->SetReverse(true);
    // The range 0.125..8 stands for 5.625..360 degrees per division. The two conversions that
    // follow must stay inverse to each other: a stored 2 is shown as 90, and a typed 90 is divided
    // back to 2.
    h.PhaseScale = root.AddDoubleNewEditSwCommand(pre + "PhaseScale", {.AfterChange = changed,
                                                                       .FineStep = 0.1,
                                                                       .CoarseStepMode = tasmBy2Times,
                                                                       .Max = 8,
                                                                       .Mid = 1,
                                                                       .Min = 0.125,
                                                                       .ResultDigits = 4,
                                                                       .SourceBits = bits,
                                                                       .InitVal = 1});
    // Stored in units of 45 degrees, shown and typed in degrees.
    h.PhaseScale->SetFuncVarToStr([p](TAppleHandler*, double v) {
        return FloatToStrFDot(ffGeneral, 4, 0, v * 45) + "°" + p->Env().Text("ByDiv");
    });
    h.PhaseScale->SetFuncReturnValue([](double& v, TAppleHandler*) { v /= 45; });
    h.PhasePosit = position("PhasePosit");
    h.PhaseOffset = root.AddDoubleNewEditSwCommand(pre + "PhaseOffset", {.AfterChange = changed,
                                                                         .FineStep = 1,
                                                                         .CoarseStep = 45,
                                                                         .Max = 180,
                                                                         .Mid = 0,
                                                                         .Min = -180,
                                                                         .ResultDigits = 4,
                                                                         .Dimension = "°",
                                                                         .SourceBits = bits});
    h.PhaseOffset->SetReverse(true);
    // Runs last because it works through the handlers assigned above; called earlier it would find
    // them unset and leave their visibility and enablement untouched.
    UpdateFunctionScaleControls(st, sn);
}

// Weighs a proposal in two separate decisions: whether the volt scale is replaced, and whether the
// offset is moved. A new scale forces a new offset, but the offset can also move alone. If neither
// applies, the user's settings and the record stay as they are.
void ApplyFunctionScale(TAnalysisTier& st, int n, double mid, double newValue) {
    if (n < 0 || n >= kFunctionCount) return;
    TMathFunctionState& f = st.Analysis.Math.F.at(static_cast<size_t>(n));
    TFunctionScaleHandlers& h = f.H.Scale;
    TScalesCoefficients& r = f.ScaleRecord;
    // A zero, negative or broken proposal is taken as the smallest scale instead of dividing by it.
    newValue = std::isfinite(newValue) ? std::fabs(newValue) : 1;
    // By this point a negative proposal counts by its size and a NaN or infinite one has become 1.
    // So -0.5 is used as 0.5, while 0 is raised to 1e-12, which keeps the divisions below finite
    // for ordinary middle values.
    if (newValue < kSmallestProposedScale) newValue = kSmallestProposedScale;
    // The marker for a missing point is a number like any other to the arithmetic, so it is
    // replaced by 0 before it can be taken for a real middle value.
    if (!std::isfinite(mid) || mid == NoPointValue) mid = 0;
    const int op = GetFunctionOperation(st, n);
    const int trend = ValueOr(f.H.TrendMeas, n);
    const std::string unit = st.Signal.YT(snF1 + n).OsnEdinicaYZoom();
    // The user's scale survives while operation, unit and, for a trend, the measured parameter are
    // unchanged and the proposal stays within a factor of 10 of the recorded one. With 0.1
    // recorded, 0.5 changes nothing but 2 rescales. The record moves only on a rescale, so slow
    // drift adds up: after 1, a proposal of 5 is ignored and a following 11 is still compared with
    // 1 and accepted.
    const bool rescale = !(op == r.Operation && (op != t1oTrend || trend == r.Trend) && unit == r.Dimens &&
                           r.Scale > 0 && newValue / r.Scale <= 10 && r.Scale / newValue <= 10);
    // Read before the scale setting is rewritten, so the test for moving the offset uses the scale
    // the user has now. At 0.5 per division the middle must move by more than 2: from 1 to 2.9 is
    // ignored, from 1 to 3.5 recentres.
    const double current = ScaleReal(h.VoltScale, 1);
    const bool recentre = rescale || std::fabs(mid - r.MiddleVal) > 4 * current;
    if (rescale) {
        r.Operation = op;
        r.Trend = trend;
        r.Dimens = unit;
        r.Scale = newValue;
        if (h.VoltScale) {
            // The limits are moved before the value, so that the new value lies inside them when
            // it is written. A proposal of 0.2 gives an atom of 0.0001 and a range of 0.0002..200.
            h.VoltScale->SetAtom(newValue / 2000);
            h.VoltScale->SetMax(newValue * 1000);
            h.VoltScale->SetMin(newValue / 1000);
            h.VoltScale->SetMid(newValue);
            h.VoltScale->SetDimension(unit + "/div");
            h.VoltScale->ChangeValueFromProgram(newValue);
        }
    }
    if (recentre) {
        r.MiddleVal = mid;
        // The proposed scale is used here even when the volt scale was not replaced, so the
        // offset's steps and limits can follow a different scale from the one the user sees.
        const double c = newValue;
        // The limits lie about 30 divisions either side of the middle, rounded to whole multiples
        // of the scale. For mid 1 and scale 0.3 the quotients 33.33 and -26.67 give 33 and -27,
        // hence limits of 9.9 and -8.1.
        const double hi = Nearest((mid + 30 * c) / c), lo = Nearest((mid - 30 * c) / c);
        if (h.VoltOffset) {
            h.VoltOffset->SetDimension(unit);
            h.VoltOffset->SetFineStep(c / 50);
            h.VoltOffset->SetCoarseStep(c / 5);
            h.VoltOffset->SetMax(c * hi);
            h.VoltOffset->SetMin(c * lo);
            h.VoltOffset->SetMid(mid);
            // The value goes to the upper limit first and then to the middle. That way the second
            // write is normally a real change even if the offset already stood at mid.
            h.VoltOffset->ChangeValueFromProgram(c * hi);
            h.VoltOffset->ChangeValueFromProgram(mid);
        }
    }
}

// One-way copy from the settings to the signal; a signal number that is not a function is ignored.
// For the volt settings the fallback is the signal's current value, whereas the spectrum settings
// fall back to fixed defaults.
void ApplyFunctionScaleSettings(TAnalysisTier& st, int signal) {
    if (!IsFunctionSignal(signal)) return;
    TFunctionScaleHandlers& h = ScaleH(st, signal - snF1);
    TSignalObj& o = st.Signal.YT(signal);
    o.SetVoltNaDelenieAbs(ScaleReal(h.VoltScale, o.VoltNaDelenieAbs()));
    o.SetMiddle_Y_Value(ScaleReal(h.VoltOffset, o.Middle_Y_Value()));
    o.SetVerticalPosition(ScaleReal(h.VoltPosit, o.VerticalPosition()));
    // The selector's item index is cast straight to the enum, so the order Magnitude, Phase, Real,
    // Imaginary in the setting must match the order of TSpectrScale.
    if (o.IsComplexSpectrum()) o.SetSpectrScale(static_cast<TSpectrScale>(ValueOr(h.ComplexScale, 0)));
    // Wider than the test above: a spectrum that is not complex has no part to choose but still
    // takes the dB and phase settings.
    if (o.Spectrum()) {
        o.SetVertScale_is_Logarithmic(ValueOr(h.VScaleType, 0) == 1);
        o.SetdB_Scale(ScaleReal(h.DBScale, 20));
        o.SetdB_Position(ScaleReal(h.DBPosit, 0));
        o.SetdB_Offset(ScaleReal(h.DBOffset, 0));
        o.SetScalePhase(ScaleReal(h.PhaseScale, 1));
        o.SetPhasePosition(ScaleReal(h.PhasePosit, 0));
        o.SetPhaseOffset(ScaleReal(h.PhaseOffset, 0));
    }
}

void UpdateFunctionScaleControls(TAnalysisTier& st, int source) {
    if (!IsFunctionSignal(source)) return;
    TFunctionScaleHandlers& h = ScaleH(st, source - snF1);
    const TSignalObj& o = st.Signal.YT(source);
    // A source that is switched off makes phase, module and logmag all false. The volt group then
    // stays visible but disabled, and the dB and phase groups are hidden.
    const bool on = st.Signal.SignalSources.GetEnablity(source);
    if (h.ComplexScale) h.ComplexScale->SetDisabled(!(on && o.IsComplexSpectrum()));
    const bool phase = on && o.IsPhase();
    const bool module = on && o.IsModule();
    // The logarithmic choice counts only while a magnitude is shown. Leaving the selector on
    // Logarithm therefore does not bring up the dB settings for a phase or for a result that is no
    // spectrum magnitude.
    const bool logmag = module && ValueOr(h.VScaleType, 0) == 1;
    if (h.VScaleType) h.VScaleType->SetDisabled(!module);
    // The volt group is the default one: it gives way to the phase or dB group and returns as soon
    // as neither applies. The casts give the list one common element type.
    for (TAppleHandler* c : {static_cast<TAppleHandler*>(h.VoltScale), static_cast<TAppleHandler*>(h.VoltPosit),
                             static_cast<TAppleHandler*>(h.VoltOffset)})
        Show(c, !(phase || logmag), !(phase || logmag || !on));
    for (TAppleHandler* c : {static_cast<TAppleHandler*>(h.DBScale), static_cast<TAppleHandler*>(h.DBOffset),
                             static_cast<TAppleHandler*>(h.DBPosit)})
        Show(c, logmag, logmag);
    for (TAppleHandler* c : {static_cast<TAppleHandler*>(h.PhaseScale), static_cast<TAppleHandler*>(h.PhaseOffset),
                             static_cast<TAppleHandler*>(h.PhasePosit)})
        Show(c, phase, phase);
}

}  // namespace zs

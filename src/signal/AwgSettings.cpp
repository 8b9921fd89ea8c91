/*
 * Creates the settings of both generator outputs and keeps each output's values consistent after
 * an edit. A callback finds its output from the handler's command path; frequency and period, and
 * the four levels, are coupled only from a user edit, so values written by the coupling don't
 * start it again. What the user entered is kept in the User fields, so that a value cut by a limit
 * can return later. CreateAwgCommands comes first, as it fills the handler pointers.
 */
#include "signal/AwgSettings.h"

#include <algorithm>
#include <cmath>

#include "common/Assert.h"
#include "common/TextUtil.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "framework/ValueText.h"
#include "signal/AcqSettingsCommon.h"
#include "signal/SignalState.h"

namespace zs {

namespace {

// Largest level in volts, of either sign, before the load factor is applied; AmplPp's maximum of
// 5.6 is the whole span.
constexpr double kLevelLimit = 2.8;

TAwgOutput& Out(TSignalTier& st, int o) { return st.Signal.Awg.Out.at(static_cast<size_t>(o)); }
const TAwgOutput& Out(const TSignalTier& st, int o) { return st.Signal.Awg.Out.at(static_cast<size_t>(o)); }
double Num(const TDoubleEditApplHandler* h) { return ValueOr(h, 0.0); }
void Set(TDoubleEditApplHandler* h, double v) {
    if (h) h->ChangeValueFromProgram(v);
}
void Look(TDoubleEditApplHandler* h, bool v) {
    if (h) h->SetColorRedYellow(v);
}

// Keeps the pulse at least 25 ns shorter than the period. The user's width is written again after
// the maximum has moved, so a width cut by a short period comes back when the period grows. At the
// shortest period of 50 ns the maximum is 25 ns, just the width's own minimum.
void ApplyAwgWidthLimit(TSignalTier& st, int o) {
    TAwgOutput& a = Out(st, o);
    if (!a.Width || !a.Period) return;
    a.Width->SetMax(a.Period->GetValueForProgram() - 2.5e-8);
    if (a.UserWidth.Set) a.Width->ChangeValueFromProgram(a.UserWidth.Value);
    const double w = a.Width->GetValueForProgram(), u = a.UserWidth.Value;
    // The relative tolerance keeps rounding from counting as a cut. A period of 10 µs and a user
    // width of 9.99 µs give a maximum of 9.975 µs; the 15 ns difference is far above the tolerance
    // of about 0.1 ns.
    const bool cut = a.UserWidth.Set && std::fabs(w - u) > 1e-5 * std::max(std::fabs(w), std::fabs(u));
    a.Width->SetColorRedYellow(cut);
}

void AwgWaveformChanged(TSignalTier& st, int o) {
    TAwgOutput& a = Out(st, o);
    const int w = ValueOr(a.Wfm, 0);
    const bool noTiming = w == awDC || w == awNoise;
    for (TDoubleEditApplHandler* h : {a.Freq, a.Period, a.Phase})
        if (h) h->SetFullHide(noTiming);
    if (a.DutyCyc) a.DutyCyc->SetFullHide(w != awSquare);
    if (a.Width) a.Width->SetFullHide(w != awPulse);
    if (a.Symmetry) a.Symmetry->SetFullHide(w != awRamp);
    if (w == awPulse) ApplyAwgWidthLimit(st, o);
}

// The stored levels don't depend on the load but their texts do, so the controls are updated
// without setting a value.
void RefreshLevelControls(TSignalTier& st, int o) {
    TAwgOutput& a = Out(st, o);
    for (TDoubleEditApplHandler* h : {a.AmplPp, a.Offset, a.High, a.Low})
        if (h) h->UpdateAllSwitchers();
}

void AwgLoadTypeChanged(TSignalTier& st, int o) {
    TAwgOutput& a = Out(st, o);
    if (a.LoadOhm) a.LoadOhm->SetDisabled(ValueOr(a.LoadType, 0) != altZCustom);
    RefreshLevelControls(st, o);
}

enum TLevelCase { lcAmplitude, lcOffset, lcHigh, lcLow };

// High is Offset + AmplPp / 2 and Low is Offset - AmplPp / 2, so two values fix the other two. The
// edited one stays as entered, its partner takes the remembered user value if there is one, and
// the other pair is computed.
void CoupleAwgLevels(TSignalTier& st, int o, TLevelCase which) {
    TAwgOutput& a = Out(st, o);
    if (!a.AmplPp || !a.Offset || !a.High || !a.Low) return;
    bool lookA = false, lookO = false, lookH = false, lookL = false;
    double A = Num(a.AmplPp), O = Num(a.Offset), H = Num(a.High), L = Num(a.Low);
    if (which == lcAmplitude || which == lcOffset) {
        if (which == lcAmplitude) {
            a.UserAmpl = {true, A};
            // Starts from the offset the user last entered, not the present one, so an offset
            // moved by an earlier large amplitude returns when the amplitude gets smaller.
            O = a.UserOffset.Set ? a.UserOffset.Value : O;
        } else {
            a.UserOffset = {true, O};
            A = a.UserAmpl.Set ? a.UserAmpl.Value : A;
        }
        H = O + A / 2;
        L = O - A / 2;
        bool hit = false;
        // At a limit the edited value is kept and its partner gives way. Amplitude 5 with offset 1
        // would put High at 3.5; High becomes 2.8, Low 2.8 - 5 = -2.2 and the offset 0.3. Offset 2
        // with amplitude 4 gives High 2.8, Low 2 * 2 - 2.8 = 1.2 and amplitude 1.6. The margin of
        // 1e-5 lets rounding at exactly 2.8 pass.
        if (H > kLevelLimit + 1e-5) {
            H = kLevelLimit;
            L = which == lcAmplitude ? kLevelLimit - A : 2 * O - kLevelLimit;
            hit = true;
        } else if (L < -kLevelLimit - 1e-5) {
            L = -kLevelLimit;
            H = which == lcAmplitude ? -kLevelLimit + A : 2 * O + kLevelLimit;
            hit = true;
        }
        if (which == lcAmplitude) {
            if (hit) {
                O = (H + L) / 2;
                // Coloured only if the user had entered an offset; otherwise it moves unmarked.
                lookO = a.UserOffset.Set;
            }
            Set(a.Offset, O);
        } else {
            if (hit) {
                A = H - L;
                lookA = a.UserAmpl.Set;
            }
            Set(a.AmplPp, A);
        }
        // High and Low are results now, so their old user values must not come back at the next
        // edit of either.
        a.UserHigh.Set = a.UserLow.Set = false;
        Set(a.High, H);
        Set(a.Low, L);
    } else {
        if (which == lcHigh) {
            a.UserHigh = {true, H};
            L = a.UserLow.Set ? a.UserLow.Value : L;
            // Low stays at least 10 mV under High, the smallest amplitude. High 0 with a user Low
            // of 0.5 moves Low to -0.01, which gives amplitude 0.01 and offset -0.005. Testing
            // against 0.00999 lets a gap of 10 mV pass despite rounding.
            if (H - L < 0.00999) {
                L = H - 0.01;
                lookL = a.UserLow.Set;
            }
            Set(a.Low, L);
        } else {
            a.UserLow = {true, L};
            H = a.UserHigh.Set ? a.UserHigh.Value : H;
            if (H - L < 0.00999) {
                H = L + 0.01;
                lookH = a.UserHigh.Set;
            }
            Set(a.High, H);
        }
        a.UserAmpl.Set = a.UserOffset.Set = false;
        Set(a.AmplPp, H - L);
        Set(a.Offset, (H + L) / 2);
    }
    // Unmarked levels are written too, so a colour left by an earlier cut goes away once the value
    // fits again.
    Look(a.AmplPp, lookA);
    Look(a.Offset, lookO);
    Look(a.High, lookH);
    Look(a.Low, lookL);
}

}  // namespace

// Case is ignored. The Select buttons don't match, since their path has AWGOut1 without the inner
// colon.
int AwgOutputIndex(const TAppleHandler* h) {
    const std::string c = UpperAscii(h->Command());
    for (int o = 0; o < 2; ++o)
        if (c.find("AWG:OUT" + std::to_string(o + 1) + ":") != std::string::npos) return o;
    ZS_FAIL("UNKNOWN Handler");
}

double AwgLoadImpedance(const TSignalTier& st, int o) {
    const TAwgOutput& a = Out(st, o);
    switch (ValueOr(a.LoadType, 0)) {
        case altZHigh: return 1e9;
        case altZCustom: return Num(a.LoadOhm);
        default: return 50;
    }
}

// Voltage divider of the load with a 50 ohm source: 50 ohm gives 0.5, 10 ohm about 0.167, ZHigh
// practically 1. LoadOhm's minimum of 10 keeps the factor above zero, which matters because the
// level editors divide by it.
double AwgLoadFactor(const TSignalTier& st, int o) {
    const double r = AwgLoadImpedance(st, o);
    return r / (r + 50);
}

std::string AwgMenuGroup(int output) { return "AWG:Out" + std::to_string(output + 1); }

// Sine gets the duty cycle and waveforms such as DC the symmetry, though AwgWaveformChanged hides
// those editors for them; only Square, Pulse and Ramp get one that isn't hidden.
TAwgExtraEditor AwgExtraEditor(int waveform) {
    if (waveform == awSine || waveform == awSquare) return {"DutyCyc", "Duty Cycle"};
    if (waveform == awPulse) return {"Width", "Width"};
    return {"Symmetry", "Symmetry"};
}

// The callbacks keep a pointer to st, so st has to stay at its address for as long as the handlers
// can call them.
void CreateAwgCommands(TSignalTier& st) {
    TRootTreeSpider& root = st.Root();
    TSignalTier* p = &st;
    TAwgUnit& u = st.Signal.Awg;
    constexpr uint64_t kScreenBackground = 1ull << 63;
    for (int o = 0; o < 2; ++o) {
        TAwgOutput& a = u.Out[static_cast<size_t>(o)];
        const uint64_t bits = (1ull << o) | kScreenBackground;
        const std::string pre = "AWG:Out" + std::to_string(o + 1) + ":";
        a.Select =
            root.AddSourceButtonCommand("SHADOW:Select:AWGOut" + std::to_string(o + 1), o == 1, nullptr, nullptr, bits);
        a.On = root.AddOnOffCommand(pre + "On", false, nullptr, nullptr);
        a.Wfm = root.AddRadioSwCommand(
            pre + "Wfm", {.AfterChange = [p](TAppleHandler* h) { AwgWaveformChanged(*p, AwgOutputIndex(h)); },
                          .ItemMnemonics = "Sine,Square,Pulse,Ramp,DC,PRBS,Arbitrary,Noise"});
        auto edit = [&](const std::string& leaf, TDoubleEditSpec spec) {
            spec.MegaMicro = ammBoth;
            spec.SourceBits = bits;
            return root.AddDoubleNewEditSwCommand(pre + leaf, std::move(spec));
        };
        a.Freq = edit("Freq", {.AfterChange =
                                   [p](TAppleHandler* h) {
                                       // Only a user edit crosses over; otherwise the period
                                       // written here would set the frequency in turn.
                                       if (!FromUser(h)) return;
                                       TAwgOutput& x = Out(*p, AwgOutputIndex(h));
                                       Set(x.Period, 1 / x.Freq->GetValueForProgram());
                                   },
                               .Atom = 0.1,
                               .FineStep = 0.0002,
                               .FineStepMode = tasmAccurasy,
                               .CoarseStepMode = tasm3456810,
                               .Max = 1e7,
                               .Mid = 1e5,
                               .Min = 1,
                               .ResultDigits = 7,
                               .Dimension = "Hz",
                               .IncType = itHorizontal,
                               .InitVal = 1e5});
        // The middle of the period is its initial value: the 1e7 s once given lies far above the maximum.
        a.Period = edit("Period", {.AfterChange =
                                       [p](TAppleHandler* h) {
                                           const int k = AwgOutputIndex(h);
                                           TAwgOutput& x = Out(*p, k);
                                           if (FromUser(h)) Set(x.Freq, 1 / x.Period->GetValueForProgram());
                                           // Stands outside the user test because the period also
                                           // changes through Freq, and the width limit has to
                                           // follow then too.
                                           ApplyAwgWidthLimit(*p, k);
                                       },
                                   .Atom = 1e-11,
                                   .FineStep = 0.0002,
                                   .FineStepMode = tasmAccurasy,
                                   .CoarseStepMode = tasm3456810,
                                   .Max = 1,
                                   .Mid = 1e-5,
                                   .Min = 5e-8,
                                   .ResultDigits = 9,
                                   .Dimension = "s",
                                   .IncType = itHorizontal,
                                   .InitVal = 1e-5});
        auto percent = [&](const std::string& leaf, double lo, double mid, double hi, int digits, const char* dim) {
            return edit(leaf, {.Atom = 0.001,
                               .FineStep = 0.1,
                               .CoarseStep = 5,
                               .Max = hi,
                               .Mid = mid,
                               .Min = lo,
                               .ResultDigits = digits,
                               .Dimension = dim,
                               .IncType = itHorizontal,
                               .InitVal = mid});
        };
        a.Phase = percent("Phase", -180, 0, 180, 5, "°");
        a.DutyCyc = percent("DutyCyc", 0, 50, 100, 4, "%");
        a.Width = edit("Width", {.AfterChange =
                                     [p](TAppleHandler* h) {
                                         // Only a width from the user is remembered; the one
                                         // ApplyAwgWidthLimit writes must not replace it.
                                         if (!FromUser(h)) return;
                                         const int k = AwgOutputIndex(h);
                                         TAwgOutput& x = Out(*p, k);
                                         x.UserWidth = {true, x.Width->GetValueForProgram()};
                                         ApplyAwgWidthLimit(*p, k);
                                     },
                                 .Atom = 1e-9,
                                 .FineStep = 0.0001,
                                 .FineStepMode = tasmAccurasy,
                                 .CoarseStepMode = tasm3456810,
                                 .Max = 1,
                                 .Mid = 5e-6,
                                 .Min = 2.5e-8,
                                 .ResultDigits = 9,
                                 .Dimension = "s",
                                 .IncType = itHorizontal,
                                 .InitVal = 5e-6});
        a.Symmetry = percent("Symmetry", 0, 50, 100, 4, "%");
        auto level = [&](const std::string& leaf, double lo, double mid, double hi, double init, const char* dim,
                         TLevelCase which) {
            // The stored level is the one without a load: ReturnValue divides by the load factor
            // and VarToStr multiplies by it. At 50 ohm, 0.5 is stored as 1 and shown as 0.5; after
            // a change to ZHigh the same 1 shows as about 1.
            return edit(
                leaf, {.ReturnValue = [p](double& v, TAppleHandler* h) { v /= AwgLoadFactor(*p, AwgOutputIndex(h)); },
                       .VarToStr =
                           [p](TAppleHandler* h, double v) {
                               const auto* e = static_cast<const TDoubleEditApplHandler*>(h);
                               return FormatValueWithPrefix(ammBoth, 4, false, v * AwgLoadFactor(*p, AwgOutputIndex(h)),
                                                            false, false, true, "") +
                                      e->Dimension();
                           },
                       .AfterChange =
                           [p, which](TAppleHandler* h) {
                               if (FromUser(h)) CoupleAwgLevels(*p, AwgOutputIndex(h), which);
                           },
                       .Atom = 0.001,
                       .FineStep = 0.002,
                       .FineStepMode = tasmAccurasy,
                       .CoarseStep = 0.05,
                       .Max = hi,
                       .Mid = mid,
                       .Min = lo,
                       .ResultDigits = 4,
                       .Dimension = dim,
                       .IncType = itVertical,
                       .InitVal = init});
        };
        a.AmplPp = level("AmplPp", 0.01, 1, 5.6, 1, "Vpp", lcAmplitude);
        // Half the smallest amplitude, 0.005, is kept free at each end: an offset of 2.795 still
        // allows High 2.8 and Low 2.79.
        a.Offset = level("Offset", -2.795, 0, 2.795, 0, "V", lcOffset);
        a.High = level("High", -2.79, 0, 2.8, 0.5, "V", lcHigh);
        a.Low = level("Low", -2.8, 0, 2.79, -0.5, "V", lcLow);
        a.Invert = root.AddOnOffCommand(pre + "Invert", false, nullptr, nullptr);
        a.LoadType = root.AddRadioSwCommand(
            pre + "LoadType", {.AfterChange = [p](TAppleHandler* h) { AwgLoadTypeChanged(*p, AwgOutputIndex(h)); },
                               .ItemMnemonics = "Z50Ohm,ZHigh,ZCustom"});
        a.LoadOhm =
            edit("LoadOhm", {.AfterChange = [p](TAppleHandler* h) { RefreshLevelControls(*p, AwgOutputIndex(h)); },
                             .Atom = 0.001,
                             .FineStep = 1,
                             .CoarseStep = 5,
                             .Max = 10000,
                             .Mid = 50,
                             .Min = 10,
                             .ResultDigits = 5,
                             .Dimension = "Ω",
                             .IncType = itVertical,
                             .InitVal = 50});
    }
    u.DualChan = root.AddRadioSwCommand("AWG:DualChan", {.ItemMnemonics = "Off,O1TrO2,O2TrO1"});
    u.DualChan->SetDisabled(true);
    u.LoadTracking = root.AddRadioSwCommand("AWG:LoadType", {.ItemMnemonics = "Full,Freq,Ampl"});
    u.LoadTracking->SetDisabled(true);
    // Sets hiding, disabling and level texts to match the present values, once both outputs have
    // their handlers.
    RefreshAwgHandlers(st);
}

void RefreshAwgHandlers(TSignalTier& st) {
    for (int o = 0; o < 2; ++o) {
        AwgWaveformChanged(st, o);
        AwgLoadTypeChanged(st, o);
    }
}

}  // namespace zs

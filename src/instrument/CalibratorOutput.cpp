/*
 * Turns edits of the calibrator output settings into instrument commands while keeping linked
 * settings in agreement. Amplitude with offset and high with low level describe the same square
 * wave, as period and frequency describe the same timing, so editing one side rewrites the other
 * by program changes. The origin of a change decides whether it is passed on, which stops the two
 * sides from answering each other for ever. Amplitude and offset edits reach the instrument
 * through the level procedures, and frequency edits through the period procedure. Registration
 * comes first, with provisional limits; a refresh then applies those of the model.
 */
#include "instrument/CalibratorOutput.h"

#include <algorithm>
#include <cmath>

#include "core/ModelTable.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "instrument/InstrumentTier.h"
#include "instrument/SettingsSenders.h"
#include "signal/AcqSettingsCommon.h"

namespace zs {

namespace {

// Indexed by the clamped result of Wfm, so the order must match TCalibratorWaveform and the
// ItemMnemonics of the Wfm command.
constexpr const char* kWaveformNames[] = {"Off", "DC", "Mndr1k", "Freq"};

TCalibratorOutputHandlers& CalH(TInstrumentTier& st) { return st.Instrument.Calibrator; }

int Wfm(TInstrumentTier& st) { return std::clamp(ValueOr(CalH(st).Wfm, 0), 0, 3); }
double Val(const TDoubleEditApplHandler* h) { return ValueOr(h, 0.0); }
void CalSet(TDoubleEditApplHandler* h, double v) {
    if (h) h->ChangeValueFromProgram(v);
}
// Linked change procedures ask this before rewriting their partners. Without it an amplitude edit
// would set the levels, which would set the amplitude again, and so on.
bool FromProgram(const TAppleHandler* h) { return OriginOf(h) == wcvFromProgramA; }

// Mode picks which pair of square-wave settings can be edited; the disabled pair still follows the
// other one.
void UpdateEnabling(TInstrumentTier& st) {
    TCalibratorOutputHandlers& h = CalH(st);
    const int w = Wfm(st);
    const bool square = w == cwMndr1k || w == cwFreq;
    const bool amplOffset = square && ValueOr(h.Mode, 0) == 0;
    const bool highLow = square && ValueOr(h.Mode, 0) == 1;
    if (h.Voltage) h.Voltage->SetDisabled(w != cwDC);
    if (h.Mode) h.Mode->SetDisabled(!square);
    if (h.Period) h.Period->SetDisabled(w != cwFreq);
    if (h.Frequency) h.Frequency->SetDisabled(w != cwFreq);
    // An empty range cannot be edited.
    if (h.Amplitude) h.Amplitude->SetDisabled(!amplOffset || h.Amplitude->Min() == h.Amplitude->Max());
    // At a limit of 0.8 an amplitude of 1.6 leaves an offset range of 0 to 0, so the offset stays
    // disabled until the amplitude is lowered.
    if (h.Offset) h.Offset->SetDisabled(!amplOffset || h.Offset->Min() == h.Offset->Max());
    if (h.HighLvl) h.HighLvl->SetDisabled(!highLow);
    if (h.LowLvl) h.LowLvl->SetDisabled(!highLow);
}

// DC gives its voltage twice, so 0.25 goes out as 0.25 and 0.25, and Off gives 0 and 0. Amplitude
// and offset are not read here, so the levels must already be up to date.
void SendLevels(TInstrumentTier& st) {
    TCalibratorOutputHandlers& h = CalH(st);
    double a = 0, b = 0;
    switch (Wfm(st)) {
        case cwDC: a = b = Val(h.Voltage); break;
        case cwMndr1k:
        case cwFreq:
            a = Val(h.HighLvl);
            b = Val(h.LowLvl);
            break;
        default: break;
    }
    SendCalibratorLevels(st, a, b);
}

// The levels from amplitude and offset.
void LevelsFromAmplitude(TInstrumentTier& st) {
    TCalibratorOutputHandlers& h = CalH(st);
    const double a = Val(h.Amplitude), o = Val(h.Offset);
    // The amplitude is peak to peak: 0.6 with an offset of 0.1 gives a high level of 0.4 and a low
    // level of -0.2.
    CalSet(h.HighLvl, o + a / 2);
    CalSet(h.LowLvl, o - a / 2);
}

// The inverse of LevelsFromAmplitude: levels of 0.5 and 0.1 give an amplitude of 0.4 and an offset
// of 0.3.
void AmplitudeFromLevels(TInstrumentTier& st) {
    TCalibratorOutputHandlers& h = CalH(st);
    const double hi = Val(h.HighLvl), lo = Val(h.LowLvl);
    CalSet(h.Amplitude, hi - lo);
    CalSet(h.Offset, (hi + lo) / 2);
}

// Half the amplitude is taken from the output limit to find how far the offset may go: at 0.8 an
// amplitude of 0.6 allows -0.5 to 0.5. Program changes narrow the range too, but are not carried
// on to the levels.
void OnAmplitude(TInstrumentTier& st, TAppleHandler* x) {
    TCalibratorOutputHandlers& h = CalH(st);
    const double m = h.OutputLimit - Val(h.Amplitude) / 2;
    if (h.Offset) {
        // The floor of 0 keeps the minimum from rising above the maximum when half the amplitude
        // exceeds the limit.
        h.Offset->SetMin(-std::max(m, 0.0));
        h.Offset->SetMax(std::max(m, 0.0));
    }
    UpdateEnabling(st);
    if (!FromProgram(x)) LevelsFromAmplitude(st);
}

// The counterpart of OnAmplitude: at a limit of 0.8 an offset of -0.5 allows an amplitude of up to
// 0.6. The amplitude's minimum is the floor, so its range cannot turn inside out.
void OnOffset(TInstrumentTier& st, TAppleHandler* x) {
    TCalibratorOutputHandlers& h = CalH(st);
    if (h.Amplitude) h.Amplitude->SetMax(std::max((h.OutputLimit - std::fabs(Val(h.Offset))) * 2, h.Amplitude->Min()));
    UpdateEnabling(st);
    if (!FromProgram(x)) LevelsFromAmplitude(st);
}

void OnHighLevel(TInstrumentTier& st, TAppleHandler* x) {
    TCalibratorOutputHandlers& h = CalH(st);
    const double hi = Val(h.HighLvl);
    // The edited level stays and the other gives way to keep 0.01 between them: a high level of
    // 0.1 with the low one at 0.3 moves the low one to 0.09. The 1e-10 tolerance ignores rounding
    // errors when the gap is just 0.01.
    if (Val(h.LowLvl) - (hi - 0.01) > 1e-10) CalSet(h.LowLvl, hi - 0.01);
    UpdateEnabling(st);
    if (!FromProgram(x)) AmplitudeFromLevels(st);
    SendLevels(st);
}

void OnLowLevel(TInstrumentTier& st, TAppleHandler* x) {
    TCalibratorOutputHandlers& h = CalH(st);
    const double lo = Val(h.LowLvl);
    // Here the high level gives way: a low level of 0.4 with the high one at 0.3 moves the high
    // one to 0.41. This must precede AmplitudeFromLevels, which reads both.
    if (lo + 0.01 - Val(h.HighLvl) > 1e-10) CalSet(h.HighLvl, lo + 0.01);
    UpdateEnabling(st);
    if (!FromProgram(x)) AmplitudeFromLevels(st);
    SendLevels(st);
}

void OnPeriod(TInstrumentTier& st) {
    TCalibratorOutputHandlers& h = CalH(st);
    const double period = Val(h.Period);
    // OnFrequency returns at once for this program change, so its search does not start. 2e-6 s
    // gives 500000 Hz; a period of 0 is kept out of the division.
    if (period > 0) CalSet(h.Frequency, 1 / period);
    SendCalibratorPeriod(st, period);
}

// Every frequency step moves the period by at least one representable step in the direction of the
// change: the difference is widened until the snapped period differs. The period's limits end the
// widening in practice; the step count bounds it for certain.
void OnFrequency(TInstrumentTier& st, TAppleHandler* x) {
    TCalibratorOutputHandlers& h = CalH(st);
    if (FromProgram(x) || st.Env().ReapplyAllSettings || !h.Period) return;
    h.LastFrequencySearchSteps = 0;
    const double p0 = Val(h.Period);
    if (!(p0 > 0)) return;
    const double b = 1 / p0;
    // The wanted change is kept as a difference, taken before the loop because setting the period
    // also rewrites the frequency through OnPeriod. At 2e-6 s, an entry of 499999 gives b = 500000
    // and c = -1, then -1.7, then -2.89, until the period moves.
    double c = Val(h.Frequency) - b;
    for (int i = 0; i < kMaxFrequencySearchSteps; ++i) {
        ++h.LastFrequencySearchSteps;
        const double f = b + c;
        // Widening a downward change can bring f to zero or below, which has no usable reciprocal,
        // so the longest period stands in.
        CalSet(h.Period, f > 0 ? 1 / f : h.Period->Max());
        if (std::fabs(Val(h.Period) - p0) > 1e-8) break;
        c *= 1.7;
    }
    // The frequency ends at the value of the period actually reached; if the period could not
    // move, this takes the edit back.
    CalSet(h.Frequency, 1 / Val(h.Period));
}

void ApplyLimits(TInstrumentTier& st) {
    TCalibratorOutputHandlers& h = CalH(st);
    const double m = h.OutputLimit;
    auto limits = [](TDoubleEditApplHandler* x, double lo, double hi) {
        if (!x) return;
        x->SetMin(lo);
        x->SetMax(hi);
    };
    limits(h.Voltage, -m, m);
    if (h.Amplitude) h.Amplitude->SetMax(2 * m);
    limits(h.Offset, -(m - 0.005), m - 0.005);
    limits(h.HighLvl, -(m - 0.01), m);
    limits(h.LowLvl, -m, m - 0.01);
}

}  // namespace

double CalibratorOutputLimit(int modelCode) { return (Is25GHzModel(modelCode) || Is16GHzModel(modelCode)) ? 0.8 : 1.0; }

void RegisterCalibratorOutputCommands(TInstrumentTier& st) {
    TRootTreeSpider& root = st.Root();
    TInstrumentTier* p = &st;
    TCalibratorOutputHandlers& h = CalH(st);
    h.OutputLimit = 0.8;
    const double m = h.OutputLimit;
    const std::string g = "InOut:Calibr:";
    h.Wfm = root.AddRadioSwCommand(g + "Wfm", {.AfterChange =
                                                   [p](TAppleHandler*) {
                                                       UpdateEnabling(*p);
                                                       // The levels follow because SendLevels picks them by
                                                       // waveform: going from DC to Freq replaces the
                                                       // voltage pair with the high and low levels.
                                                       SendCalibratorWaveform(*p, kWaveformNames[Wfm(*p)]);
                                                       SendLevels(*p);
                                                   },
                                               .ItemMnemonics = "Off,DC,Mndr1k,Freq"});
    h.Voltage = root.AddDoubleNewEditSwCommand(g + "Voltage", {.AfterChange = [p](TAppleHandler*) { SendLevels(*p); },
                                                               .Atom = 0.001,
                                                               .FineStep = 0.001,
                                                               .CoarseStep = 0.05,
                                                               .Max = m,
                                                               .Min = -m,
                                                               .ResultDigits = 4,
                                                               .Dimension = "V"});
    h.Mode = root.AddRadioSwCommand(g + "Mode", {.AfterChange = [p](TAppleHandler*) { UpdateEnabling(*p); },
                                                 .ItemMnemonics = "AmplOffset,HighLow"});
    auto level = [&](const char* name, TApplChangeProc proc, double lo, double hi, double init, double mid) {
        return root.AddDoubleNewEditSwCommand(g + name, {.AfterChange = std::move(proc),
                                                         .Atom = 0.0005,
                                                         .FineStep = 0.001,
                                                         .CoarseStep = 0.05,
                                                         .Max = hi,
                                                         .Mid = mid,
                                                         .Min = lo,
                                                         .ResultDigits = 4,
                                                         .Dimension = "V",
                                                         .InitVal = init});
    };
    // The initial values of the four settings must agree: amplitude 0.6 and offset 0 are the
    // levels 0.3 and -0.3.
    h.Amplitude = level(
        "Amplitude", [p](TAppleHandler* x) { OnAmplitude(*p, x); }, 0.01, 2 * m, 0.6, 0.6);
    h.Offset = level(
        "Offset", [p](TAppleHandler* x) { OnOffset(*p, x); }, -(m - 0.005), m - 0.005, 0, 0);
    h.HighLvl = level(
        "HighLvl", [p](TAppleHandler* x) { OnHighLevel(*p, x); }, -(m - 0.01), m, 0.3, 0.3);
    h.LowLvl = level(
        "LowLvl", [p](TAppleHandler* x) { OnLowLevel(*p, x); }, -m, m - 0.01, -0.3, -0.3);
    h.Period = root.AddDoubleNewEditSwCommand(g + "Period", {.AfterChange = [p](TAppleHandler*) { OnPeriod(*p); },
                                                             .Atom = 1e-6,
                                                             .FineStep = 1e-6,
                                                             .CoarseStepMode = tasm3456810,
                                                             .Max = 0.065505,
                                                             .Mid = 2e-6,
                                                             .Min = 2e-6,
                                                             .ResultDigits = 5,
                                                             .MegaMicro = ammBoth,
                                                             .Dimension = "s",
                                                             .IncType = itHorizontal,
                                                             .InitVal = 2e-6});
    // The range is the reciprocal of the period's: 1 / 2e-6 is 500000 and 1 / 0.065505 is about
    // 15.266.
    h.Frequency =
        root.AddDoubleNewEditSwCommand(g + "Frequency", {.AfterChange = [p](TAppleHandler* x) { OnFrequency(*p, x); },
                                                         .Atom = 0.0001,
                                                         .FineStep = 0.001,
                                                         .FineStepMode = tasmAccurasy,
                                                         .CoarseStep = 0.001,
                                                         .CoarseStepMode = tasm3456810,
                                                         .Max = 500000,
                                                         .Mid = 500000,
                                                         .Min = 15.266010228226852,
                                                         .ResultDigits = 6,
                                                         .MegaMicro = ammBoth,
                                                         .Dimension = "Hz",
                                                         .IncType = itHorizontal,
                                                         .InitVal = 500000});
    UpdateEnabling(st);
}

void RefreshCalibratorOutputHandlers(TInstrumentTier& st) {
    TCalibratorOutputHandlers& h = CalH(st);
    h.OutputLimit = CalibratorOutputLimit(st.Core.Identity.ModelCode);
    ApplyLimits(st);
    // The limits must be in place by now, since the amplitude and offset procedures narrow each
    // other's range from OutputLimit. Frequency is left out because the period's procedure sets
    // it.
    for (TAppleHandler* x : std::initializer_list<TAppleHandler*>{h.Wfm, h.Voltage, h.Mode, h.Amplitude, h.Offset,
                                                                  h.HighLvl, h.LowLvl, h.Period})
        if (x) RerunChange(x);
}

}  // namespace zs

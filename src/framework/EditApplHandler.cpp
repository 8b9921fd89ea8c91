/*
 * Implements settings edited as numbers: steps and typed values from a control, command text and
 * undo replay. These roads set the origin of the change and end in SetValue, where the
 * floating-point and integer kinds limit and round the value and pass it to ChangeRoutine.
 * FAtomCalc, the basic grid of the value, is worked out by InitRules and underlies limits,
 * rounding and step tolerances. Number texts of the floating-point kind gain digits for setups and
 * replies until ReadsBackSame confirms that they recall the stored value. TPseudo_EditApplHandler
 * keeps no number and forwards the same calls to functions given to it.
 */
#include "framework/EditApplHandler.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "common/Assert.h"
#include "common/DotFormat.h"
#include "common/ScopedValue.h"
#include "framework/HandlerKinds.h"

namespace zs {

namespace {

std::string HeaderBlank(const TAppleHandler& h, bool UndoSetup) { return h.IsHeaderWanted(UndoSetup) ? " " : ""; }

bool IsSeriesMode(TAStepMode m) { return m == tasm12510 || m == tasm3456810 || m == tasm24816; }

TSeries SeriesOf(TAStepMode m) {
    switch (m) {
        case tasm3456810: return TSeries::S3456810;
        case tasm24816: return TSeries::S24816;
        default: return TSeries::S125;
    }
}

// DoStep multiplies or divides by this to get off the current series entry before it snaps to the
// series again.
double SeriesFactor(TAStepMode m) { return m == tasm3456810 ? 1.25 : 2.0; }

// Parses "0x1F" as written by the hexadecimal print form; returns false when text is not of that form.
bool ParseHexValue(const std::string& text, double& v) {
    size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
    if (i + 1 >= text.size() || text[i] != '0' || (text[i + 1] != 'x' && text[i + 1] != 'X')) return false;
    i += 2;
    uint64_t r = 0;
    size_t digits = 0;
    // Sixteen digits fill the 64 bits, so the shift by 16 below cannot overflow. Reading stops at
    // the first other character and ignores what follows: "0x1Fz" gives 31.
    for (; i < text.size() && digits < 16; ++i, ++digits) {
        const char c = text[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        r = r * 16 + static_cast<uint64_t>(d);
    }
    if (digits == 0) return false;
    v = static_cast<double>(r);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
TEditApplHandler::TEditApplHandler(std::string aName, TApplChangeProc aBeforeChange, TApplChangeProc aAfterChange,
                                   TAFuncReturnValue ReturnValue, TAFuncVarToStr VarToStr, double Feature, double Atom,
                                   double FineStep, TAStepMode FineStepMode, double CoarseStep,
                                   TAStepMode CoarseStepMode, double Max, double Mid, double Min, int ResultDigits,
                                   TAMegaMicro MegaMicro, std::string Dimension)
    : TProtoEditApplHandler(std::move(aName), std::move(aBeforeChange), std::move(aAfterChange)) {
    // The rules come first because InitRules checks them and derives the atom. The limits below
    // are stored as given, without the rounding that SetMin and SetMax apply, and no value is set
    // or reported here.
    InitRules(Feature, Atom, FineStep, FineStepMode, CoarseStep, CoarseStepMode);
    FDimension = std::move(Dimension);
    FMegaMicro = MegaMicro;
    // The field holds one byte: without the clamp 300 would wrap to 44, with it the count becomes
    // 255.
    FResultDigits = static_cast<uint8_t>(std::clamp(ResultDigits, 0, 255));
    FMin = Min;
    FMid = Mid;
    FMax = Max;
    FFuncReturnValue = std::move(ReturnValue);
    FFuncVarToStr = std::move(VarToStr);
}

void TEditApplHandler::InitRules(double Feature, double Atom, double FineStep, TAStepMode FineStepMode,
                                 double CoarseStep, TAStepMode CoarseStepMode) {
    ZS_ASSERT(Atom > -1e-30, "Edit handler: the atom must not be negative");
    // Tested before a missing atom is derived, so the case below that sets the atom equal to the
    // feature does not trip it.
    if (Feature >= 1e-30) ZS_ASSERT(Atom < Feature * 0.999999999, "Edit handler: the atom must be below the feature");
    // Without an atom and without a fine rule, the coarse rule supplies one: an absolute coarse
    // step of 10 gives an atom of 5, while the series and other rules take the feature itself.
    if (FineStepMode == tasmNone && Atom < 1e-30) {
        if (CoarseStepMode == tasmNone) ZS_FAIL("Edit handler: no step rule and no atom");
        if (CoarseStepMode == tasmValueAbs || CoarseStepMode == tasmValueRel)
            Atom = CoarseStep / 2;
        else
            Atom = Feature;
    }
    // Still no atom: half the fine step serves, so a fine step of 0.5 gives 0.25. A series rule
    // has no fixed step to halve and is refused.
    if (Atom < 1e-30) {
        ZS_ASSERT(FineStepMode <= tasmValueRel, "Edit handler: a fine series rule needs an atom");
        Atom = FineStep / 2;
    }
    // Later code divides by the atom and takes logarithms with it, so it has to be above zero from
    // here on.
    ZS_ASSERT(Atom > 1e-30, "Edit handler: the atom must be positive");
    FAtomCalc = Atom;
    FFeatureCalc = Feature;
    FStepMode[tacfCoarse] = CoarseStepMode;
    FStepMode[tacfFine] = FineStepMode;
    FStep2[tacfCoarse] = CoarseStep;
    FStep2[tacfFine] = FineStep;
    // Kept apart because ehIncreaseFineStep enlarges FStep2[tacfFine]; ehInitFineStep restores it
    // from this copy.
    FDefaultFineStep = FineStep;
}

void TEditApplHandler::ChangeConditions(TEditConditionsSpec spec) {
    // Rules, unit and text functions are replaced before the value is touched, so the SetValue
    // below already rounds to the new atom and any callback it triggers sees the new conditions.
    InitRules(spec.Feature, spec.Atom, spec.FineStep, spec.FineStepMode, spec.CoarseStep, spec.CoarseStepMode);
    FDimension = std::move(spec.Dimension);
    FMegaMicro = spec.MegaMicro;
    FFuncReturnValue = std::move(spec.ReturnValue);
    FFuncVarToStr = std::move(spec.VarToStr);
    FMin = spec.Min;
    FMid = spec.Mid;
    FMax = spec.Max;
    double v = GetValue();
    if (v < FMin) v = FWithZero ? 0 : FMin;
    if (v > FMax) v = FMax;
    {
        TOriginScope scope(*this, wcvFromProgramA);
        SetValue(v);
    }
    // ChangeRoutine repaints only when the value changed, but the unit or the text function may
    // differ with the same value, so the controls are repainted in any case.
    UpdateAllSwitchers();
}

double TEditApplHandler::ClampValue(double v) const {
    if (v > FMax) return FMax;
    // With FWithZero the range is 0 plus FMin to FMax: for FMin 2, a value of 1.9 becomes 0, not
    // 2.
    if (v < FMin) return FWithZero ? 0 : FMin;
    return v;
}

void TEditApplHandler::SetValueIntoNewLimits() {
    const double v = GetValue();
    // A value within the limits is left alone, so no callback runs for it. One outside is passed
    // on unchanged, because SetValue does the clamping.
    if (v < FMin || v > FMax) {
        TOriginScope scope(*this, wcvFromProgramA);
        SetValue(v);
    }
}

void TEditApplHandler::SetMin(double x) {
    FMin = RoundToMultiple(x, FAtomCalc);
    // The limit set last wins and drags the other along, which keeps FMin <= FMax: with FMax 5,
    // SetMin(8) makes both 8.
    if (FMax < FMin) FMax = FMin;
    SetValueIntoNewLimits();
}

void TEditApplHandler::SetMax(double x) {
    FMax = RoundToMultiple(x, FAtomCalc);
    if (FMin > FMax) FMin = FMax;
    SetValueIntoNewLimits();
}

void TEditApplHandler::SetMid(double x) {
    FMid = RoundToMultiple(x, FAtomCalc);
    SetValueIntoNewLimits();
}

void TEditApplHandler::SetSectionFineStep(const std::vector<double>& MS) {
    // The list alternates step and upper border: {0.1, 1, 0.5} with FMax 10 means step 0.1 below 1
    // and step 0.5 from there on, with the last border at 20. The last border is replaced by 2 *
    // FMax even when one was given.
    FSectionFineStep.clear();
    for (size_t i = 0; i < MS.size(); i += 2) {
        TSectionFineStep s;
        s.Step = MS[i];
        s.UntilValue = i + 1 < MS.size() ? MS[i + 1] : 2 * FMax;
        FSectionFineStep.push_back(s);
    }
    if (!FSectionFineStep.empty()) FSectionFineStep.back().UntilValue = 2 * FMax;
}

double TEditApplHandler::SectionStep(double v) const {
    // A value exactly on a border belongs to the next section. Above the last border the last step
    // holds, so the list must not be empty; callers test that first.
    for (const auto& s : FSectionFineStep)
        if (s.UntilValue > v) return s.Step;
    return FSectionFineStep.back().Step;
}

double TEditApplHandler::GetCurrentAtom(double v) const {
    // With sections the section's step is also the rounding grid, so values set directly land on
    // the same points as fine steps.
    return FSectionFineStep.empty() ? FAtomCalc : SectionStep(v);
}

double TEditApplHandler::GetCurrentFineStepForRounding(double v) const {
    return FSectionFineStep.empty() ? StepOf(tacfFine, v) : SectionStep(v);
}

double TEditApplHandler::StepOf(TACoarseFine k, double v) const {
    double s = FStep2[k];
    // For this mode the step is a fraction of the value, so it grows with the value by itself and
    // needs no lower bound.
    if (FStepMode[k] == tasmAccurasy) return s;
    // Keeps a step from becoming negligible beside a large value: a fine step of 0.001 at 1000000
    // is below 0.1, a ten-millionth of the value, so Snap125(0.1) is used instead.
    const double p = std::fabs(v) * (k == tacfCoarse ? 1e-6 : 1e-7);
    if (p > s && p >= 1e-30) s = Snap125(p);
    return s;
}

TACoarseFine TEditApplHandler::EffectiveStepKind(bool increase, double v) const {
    const double F = FFeatureCalc;
    // Inside the feature, coarse steps turn into fine ones if a fine rule exists. The edges depend
    // on direction: with a feature of 10, a step up from 10 stays coarse while a step down from 10
    // is fine, and at -10 it is the reverse.
    if (F >= 1e-15 && FStepType == tacfCoarse && FStepMode[tacfFine] != tasmNone) {
        if (increase) {
            if (-F - F * 1e-8 < v && v < F - F * 1e-8) return tacfFine;
        } else {
            if (F * 1e-8 - F < v && v < F + F * 1e-8) return tacfFine;
        }
    }
    return FStepType;
}

void TEditApplHandler::DoStep(bool increase, int Krat, TWhoChangedVariable origin) {
    // The target n is found in stages: the jump over the gap at zero, then the FFuncUnicalValues
    // callback, then the step rule with its stops at special points. Only the SetValue at the end
    // stores it, so clamping and rounding still follow.
    const double v = GetValue();
    const double atom = FAtomCalc;
    double n = v;
    bool consulted = false;
    bool done = false;

    // No value lies between 0 and FMin, so a step crosses the gap at once: with FMin 2, up from 0
    // gives 2 and down from 2 gives 0.
    if (FWithZero) {
        if (increase && v < atom / 2) {
            n = FMin;
            done = true;
        } else if (!increase && v < FMin + atom / 2) {
            n = 0;
            done = true;
        }
    }
    if (!done) {
        const TACoarseFine k = EffectiveStepKind(increase, v);
        TAStepMode mode = FStepMode[k];
        double s = StepOf(k, v);
        if (k == tacfFine && !FSectionFineStep.empty()) {
            mode = tasmValueAbs;
            // Looked up one atom higher, so a value just below a border already takes the next
            // section's step.
            s = SectionStep(v + atom);
        }
        // Half an atom absorbs rounding noise; for large values the relative part takes over,
        // since there the error of a double may exceed half an atom.
        const double tol = std::max(atom / 2, std::fabs(v) / 1e10);
        if (FFuncUnicalValues) {
            double c = v;
            consulted = true;
            // True means the callback chose the target, and the step rule is skipped. On false its
            // change to c is dropped, but consulted stays set, so SetValue does not ask a second
            // time.
            if (FFuncUnicalValues(origin, c, increase ? k : FStepType, increase, false)) {
                n = c;
                done = true;
            }
        }
        if (!done) {
            const double F = FFeatureCalc;
            // L is the distance from zero at which steps stop, the feature for coarse steps and
            // the atom otherwise. Fz is the feature edge that a fine step must not jump over.
            const double L = (k == tacfCoarse && F > atom) ? F : atom;
            const double Fz = (k == tacfFine && F > atom) ? (increase ? F : -F) : 0;
            const double dir = increase ? 1 : -1;
            switch (mode) {
                case tasmValueAbs: {
                    // Steps follow the grid of s, not the current value: at 13 with s 10 and r 10,
                    // one step up gives 20 and one down gives 10. From 10 itself, Krat 3 upwards
                    // gives 40.
                    const double r = RoundToMultiple(v, s);
                    if (increase)
                        n = (v + tol > r) ? r + Krat * s : r + (Krat - 1) * s;
                    else
                        n = (v - tol >= r) ? r - (Krat - 1) * s : r - Krat * s;
                    break;
                }
                // Counts from the value itself, so 13 with step 10 goes to 23, rounded to the atom
                // but not to the step.
                case tasmValueRel: n = RoundToMultiple(v + dir * Krat * s, atom); break;
                case tasmAccurasy: {
                    // The step is a share of the value: s 0.01 at 300 gives l = 3. If snapping
                    // makes it larger than l, half of l is snapped instead, and the result is
                    // never below the atom.
                    const double l = s * std::fabs(v + dir * 1e-15);
                    double m = l >= 1e-30 ? Snap125(l) : atom;
                    if (m > l && l / 2 >= 1e-30) m = Snap125(l / 2);
                    if (m < atom) m = atom;
                    n = RoundToMultiple(v + dir * Krat * m, m);
                    break;
                }
                case tasm12510:
                case tasm3456810:
                case tasm24816: {
                    const TSeries series = SeriesOf(mode);
                    const double factor = SeriesFactor(mode);
                    // A series has no entry at zero, so the first step from there goes to L or -L.
                    if (std::fabs(v) < tol) {
                        n = increase ? L : -L;
                    } else {
                        const double a = std::fabs(v);
                        // For negative values the magnitude moves the other way.
                        const bool up = (v > 0) == increase;
                        // Snapping alone may already move in the wanted direction, and then t is
                        // the answer. Otherwise the factor pushes it on: from an entry 5 with
                        // factor 2, 10 is snapped for a larger magnitude and 2.5 for a smaller
                        // one.
                        double t = RoundToMultiple(CorrectNewValToArray(series, a), atom);
                        if (t >= 1e-30) {
                            if (up && a + tol >= t)
                                t = RoundToMultiple(CorrectNewValToArray(series, t * factor), atom);
                            else if (!up && a - tol <= t)
                                t = RoundToMultiple(CorrectNewValToArray(series, t / factor), atom);
                        }
                        n = v > 0 ? t : -t;
                    }
                    break;
                }
                case tasmBy2Times: n = increase ? 2 * v : v / 2; break;
                case tasm6101520: {
                    // An off-series value moves to t if t lies in the wanted direction. From 10
                    // with t 10, the values snapped are 15 upwards and 5 downwards.
                    const double t = Snap6101520(v);
                    if (increase)
                        n = (v + tol > t) ? Snap6101520(t + 5) : t;
                    else
                        n = (v - tol < t) ? Snap6101520(t - 5) : t;
                    break;
                }
                case tasmNone: ZS_FAIL("Edit handler: no step rule");
            }
            const bool linear = mode == tasmValueAbs || mode == tasmValueRel || mode == tasm6101520;
            // Stops a step at -L, 0 and L instead of letting it jump past. With L 10, a rise from
            // -30 that would reach -5 ends at -10, one from -4 ends at 0 and one from 4 ends at
            // 10. Linear rules need this only for coarse steps with a feature.
            if (!linear || (F >= 1e-10 && k == tacfCoarse)) {
                if (increase) {
                    if (v < -(L + tol) && n > -(L + tol))
                        n = -L;
                    else if (-(L - tol) < v && v < -tol)
                        n = 0;
                    else if (tol < v && v < L - tol)
                        n = L;
                    else if (Fz > tol && v < Fz - tol && n > Fz + tol)
                        n = Fz;
                } else {
                    if (v > L + tol && n < L + tol)
                        n = L;
                    else if (tol < v && v < L - tol)
                        n = 0;
                    else if (-(L - tol) < v && v < tol)
                        n = -L;
                    else if (Fz < -tol && v > Fz + tol && n < Fz - tol)
                        n = Fz;
                }
            }
        }
    }
    // SetValue and the callbacks it runs see these two fields, so they are set just before it. The
    // guard below resets them even if an exception leaves SetValue.
    FChangeEditCommand = increase ? acecIncrement : acecDecrement;
    FUnicalIncrementDecrement = consulted;
    struct TReset {
        TEditApplHandler& h;
        ~TReset() {
            h.FChangeEditCommand = acecDirect;
            h.FUnicalIncrementDecrement = false;
        }
    } reset{*this};
    SetValue(n);
}

void TEditApplHandler::SetChangingCommand(TAEditHandlerChangingCommand ChCmnd, int Krat) {
    const TFlagScope busy(FChangingCommandBisy);
    switch (ChCmnd) {
        case ehIncreaseCoarse:
        case ehDecreaseCoarse:
        case ehIncreaseFine:
        case ehDecreaseFine: {
            const bool fine = ChCmnd == ehIncreaseFine || ChCmnd == ehDecreaseFine;
            // A fine command without a fine rule makes a coarse step. Kind and direction are
            // stored because ehRepeat carries neither.
            FStepType = (fine && FStepMode[tacfFine] != tasmNone) ? tacfFine : tacfCoarse;
            FDirUp = ChCmnd == ehIncreaseCoarse || ChCmnd == ehIncreaseFine;
            {
                TOriginScope scope(*this, wcvFromSwitcherA);
                DoStep(FDirUp, Krat, wcvFromSwitcherA);
            }
            // The repeats of a held-down button make no further undo entries.
            FChangeRepeated = true;
            break;
        }
        case ehRepeat: {
            TOriginScope scope(*this, wcvFromSwitcherA);
            DoStep(FDirUp, 1, wcvFromSwitcherA);
            break;
        }
        case ehIncreaseFineStep: {
            ++FAccelerationCounter;
            const TAStepMode fm = FStepMode[tacfFine];
            // The fine step grows on the 6th, 8th, 10th and each further even call, up to a limit:
            // a fifth of the coarse step, so 2 for a coarse step of 10, or a hundredth of the
            // larger limit where there is no coarse step. As a share of the value it stops at 0.1.
            if ((fm == tasmValueAbs || fm == tasmValueRel || fm == tasmAccurasy || fm == tasmBy2Times) &&
                FAccelerationCounter >= 6 && FAccelerationCounter % 2 == 0 && FStep2[tacfFine] >= 1e-30) {
                double s = Snap125(2 * FStep2[tacfFine]);
                double limit;
                if (fm == tasmAccurasy)
                    limit = 0.1;
                else if (FStep2[tacfCoarse] < 1e-12)
                    limit = std::max(std::fabs(FMin), std::fabs(FMax)) / 100;
                else
                    limit = FStep2[tacfCoarse] / 5;
                FStep2[tacfFine] = std::min(s, limit);
            }
            break;
        }
        case ehInitFineStep:
            FAccelerationCounter = 0;
            FStep2[tacfFine] = FDefaultFineStep;
            break;
        case ehStop:
        // Ends the held-down run, so the next change is recorded for undo again.
        default: FChangeRepeated = false; break;
    }
}

void TEditApplHandler::SetValueFromSwitcher(double v) {
    TOriginScope scope(*this, wcvFromSwitcherA);
    if (FFuncReturnValue) FFuncReturnValue(v, this);
    // Without a fine rule the coarse rule alone defines the permitted values, so a typed one is
    // brought onto its grid. Series snapping is limited to positive values; others go on to
    // SetValue as they are.
    if (FStepMode[tacfFine] == tasmNone) {
        const TAStepMode cm = FStepMode[tacfCoarse];
        if (cm == tasmValueAbs)
            v = RoundToMultiple(v, FStep2[tacfCoarse]);
        else if (IsSeriesMode(cm) && v >= 1e-30)
            v = CorrectNewValToArray(SeriesOf(cm), v);
        else if (cm == tasm6101520)
            v = Snap6101520(v);
    }
    SetValue(v);
}

void TEditApplHandler::MakeMinMidMaxValueFormSwitcher(TAMinMidMax which) {
    TOriginScope scope(*this, wcvFromSwitcherA);
    // Makes SetValue treat this as a change even when the value is already there, so the callbacks
    // still run. SetValue clears the flag.
    FUnconditionallyChange = true;
    double v;
    if (which == ammmMin)
        v = FMin;
    else if (which == ammmMax)
        v = FMax;
    else
        v = std::clamp(FMid, FMin, std::max(FMin, FMax));
    SetValue(v);
}

void TEditApplHandler::CallAfterChangeFromCalculator() {
    TOriginScope scope(*this, wcvFromSwitcherA);
    // Reports a change without making one: the value, the undo record and the painted controls are
    // left as they are.
    if (FAfterChange) FAfterChange(this);
}

void TEditApplHandler::ExecCommand(const std::string& Argument, bool Querry, std::string& Result, bool UndoSetup) {
    // Blocking affects the origin alone: the handler keeps the one it had, and the argument below
    // is still applied.
    TOriginScope scope(*this, FExecCommandBlocked ? FWhoChangedVariable : ExecOrigin(UndoSetup));
    if (!Argument.empty()) {
        if (Argument == "MIN") {
            SetValue(FMin);
        } else if (Argument == "MID") {
            SetValue(std::clamp(FMid, FMin, std::max(FMin, FMax)));
        } else if (Argument == "MAX") {
            SetValue(FMax);
        } else if (Argument.rfind("UP", 0) == 0 || Argument.rfind("DOWN", 0) == 0 || Argument == "STEPCOARSE" ||
                   Argument == "STEPFINE") {
            // Step words are for controls, not for the command language.
        } else {
            double v;
            // The handler's own parser goes first, then the hexadecimal form, then a number with
            // prefix and unit.
            if (!(FFuncStrToVar && FFuncStrToVar(this, Argument, v)) && !ParseHexValue(Argument, v))
                v = ParseValueWithPrefix(Argument, FDimension);
            // A parse result at or below this limit stands for no value, so such text changes
            // nothing.
            if (v > kNoEditValueLimit) {
                // Left out for setup and undo text, which is written from the stored value itself.
                if (FFuncReturnValue && !UndoSetup) FFuncReturnValue(v, this);
                SetValue(v);
            }
        }
    }
    // Answered after the argument has been applied, so the reply shows the value as limited and
    // rounded.
    if (Querry) Result = HeaderBlank(*this, UndoSetup) + (UndoSetup ? GetStringOfResult(true) : GetReplyString());
}

std::string TEditApplHandler::UndefinedText() const {
    return FEnv ? FEnv->Text("Undefined") : std::string("Undefined");
}

std::string TEditApplHandler::NumberText(double v, bool useMEG, int digits) const {
    return FormatValueWithPrefix(FMegaMicro, digits, IsIntegerKind(), v, useMEG, false, true, UndefinedText());
}

std::string TEditApplHandler::FormText(TTextForm form, int digits) {
    const double v = GetValue();
    // The setup form ignores hexadecimal mode and puts the unit in brackets; the other number
    // forms append it bare.
    if (form == TTextForm::Setup) {
        std::string t = NumberText(v, true, digits);
        if (!FDimension.empty()) t += "(" + FDimension + ")";
        return t;
    }
    if (FIntHexMode) {
        const long long r = static_cast<long long>(std::nearbyint(v));
        char buf[40];
        // The digit count picks a minimum width: 31 is written 0x1F for up to 2 digits, 0x001F for
        // 3 or 4 and 0x0000001F above that.
        const char* fmt = FResultDigits <= 2 ? "0x%.2llX" : (FResultDigits <= 4 ? "0x%.4llX" : "0x%.8llX");
        std::snprintf(buf, sizeof buf, fmt, r);
        return buf;
    }
    return NumberText(v, form == TTextForm::Reply, digits) + FDimension;
}

std::string TEditApplHandler::GetStringOfResult(bool UndoSetup) {
    if (!UndoSetup && FFuncVarToStr) return FFuncVarToStr(this, GetValue());
    if (!UndoSetup) return FormText(TTextForm::Shown, FResultDigits);
    // Setup lines must recall the value exactly: add digits until the text reads back to it.
    for (int d = FResultDigits; d <= 17; ++d) {
        std::string t = FormText(TTextForm::Setup, d);
        if (IsIntegerKind() || ReadsBackSame(ParseValueWithPrefix(t, FDimension)) || d == 17) return t;
    }
    // Reached only when FResultDigits is above 17 and the loop never ran.
    return FormText(TTextForm::Setup, 17);
}

std::string TEditApplHandler::GetReplyString() {
    // The custom text is the reply as it stands, with no check that it reads back to the value.
    if (FFuncVarToStr) return FFuncVarToStr(this, GetValue());
    if (FIntHexMode || IsIntegerKind()) return FormText(TTextForm::Reply, FResultDigits);
    for (int d = FResultDigits; d < 17; ++d) {
        std::string t = FormText(TTextForm::Reply, d);
        if (ReadsBackSame(ParseValueWithPrefix(t, FDimension))) return t;
    }
    return FormText(TTextForm::Reply, 17);
}

bool TEditApplHandler::GetMiddleD() { return std::fabs(FMid) > 1e-20; }

bool TEditApplHandler::WithoutFineStep() {
    if (FStepMode[tacfFine] == tasmNone) return true;
    // A fine rule equal to the coarse one, with a step within 1 percent, counts as none. The
    // default step is compared because acceleration may have enlarged the current one.
    return FStepMode[tacfFine] == FStepMode[tacfCoarse] &&
           std::fabs(FDefaultFineStep - FStep2[tacfCoarse]) <= std::fabs(FStep2[tacfCoarse]) * 0.01;
}

TEditProgressType TEditApplHandler::GetBehavProgrType() {
    if (FMin > -1e-20)
        FProgressType = teptPositive;
    else if (FMax < 1e-20)
        FProgressType = teptNegative;
    else
        FProgressType = teptBipolar;
    return FProgressType;
}

double TEditApplHandler::GetBehavProgrValue() {
    const double v = GetValue();
    const TAStepMode cm = FStepMode[tacfCoarse];
    // Linear rules give a percentage of the larger limit, counted from zero: with limits -5 and
    // 10, the value -5 gives -50.
    if (cm == tasmValueAbs || cm == tasmValueRel || cm == tasm6101520) {
        double ref;
        switch (GetBehavProgrType()) {
            case teptPositive: ref = FMax; break;
            case teptNegative: ref = -FMin; break;
            default: ref = std::max(-FMin, FMax); break;
        }
        return ref == 0 ? 0 : v / ref * 100;
    }
    // Other rules use a logarithmic scale from FMin, or from the atom if FMin is not positive:
    // between 1 and 1000, the value 10 gives about 33. Raising v to the atom avoids the logarithm
    // of zero.
    const double m = FMin > 0 ? FMin : FAtomCalc;
    if (m < 1e-30) return 0;
    const double c = std::log(FMax / m);
    if (c != 0 && v >= 0) return std::log(std::max(v, FAtomCalc) / m) / c * 100;
    return 0;
}

double TEditApplHandler::GetYSpeed() {
    const TAStepMode cm = FStepMode[tacfCoarse];
    double mn = FMin;
    if (cm >= tasmAccurasy && cm <= tasmBy2Times && mn < 1e-20) mn = 1;
    double step = FStep2[tacfCoarse];
    if (step == 0) step = 1;
    double x = 0;
    const double ratio = (mn > 0 && FMax > 0) ? FMax / mn : 1;
    // Estimates how many steps span the range, which is then divided by 40: from 1 to 1000,
    // tasm12510 counts 3 per decade, so 9 steps and a result of 0.225.
    switch (cm) {
        case tasmNone: x = 0; break;
        case tasmValueAbs:
        case tasmValueRel: x = (FMax - mn) / step; break;
        case tasmAccurasy: x = std::log(ratio) / std::log(1 + step); break;
        case tasm12510: x = 3 * std::log10(ratio); break;
        case tasm3456810: x = 9 * std::log10(ratio); break;
        case tasm24816:
        case tasmBy2Times: x = std::log2(ratio); break;
        case tasm6101520: x = (FMax - mn) / 5; break;
    }
    // Written as a negation so that a NaN from the logarithms is capped too; the largest result is
    // 25.
    if (!(x < 1000)) x = 1000;
    return x < 1 ? 1 : x / 40;
}

// ---------------------------------------------------------------------------------------------------
void TDoubleEditApplHandler::SetValue(double v) {
    v = ClampValue(v);
    double atom = GetCurrentAtom(v);
    // Limits the number of grid points to what 32 bits can count: at 1e10 with atom 1 the grid
    // becomes Snap125(5). ReadsBackSame repeats this rounding and has to stay in step with it.
    if (atom >= 1e-30 && std::fabs(v / atom) > 2147483647.0) atom = Snap125(std::fabs(v) * 5e-10);
    if (atom >= 1e-30) v = std::nearbyint(v / atom) * atom;
    // Skipped when DoStep has already asked. What the callback puts into v is neither clamped nor
    // rounded again.
    if (FFuncUnicalValues && !FUnicalIncrementDecrement)
        FFuncUnicalValues(GetWhoChangedVariableWithoutAssert(), v, tacfCoarse, false, true);
    const double old = FVar;
    // Neighbouring grid values differ by a whole atom, so a third of it separates a real change
    // from rounding noise.
    const bool changed = FUnconditionallyChange || std::fabs(old - v) > atom / 3;
    // Cleared before the callbacks run, so that a SetValue made from one of them does not inherit
    // it.
    FUnconditionallyChange = false;
    ChangeRoutine(
        changed, [&] { return FloatToStrDot(old); }, [&] { FVar = v; }, !FChangeRepeated);
}

// Bypasses limits, rounding, undo and callbacks, so the caller must pass a value that already
// fits.
void TDoubleEditApplHandler::SetInitValue(double v) { FVar = v; }

bool TDoubleEditApplHandler::ChangeValueFromProgram(double v) {
    // Compares the request, not the outcome: at FMax 10 a request for 15 returns true although the
    // value stays 10.
    const bool differs = std::fabs(FVar - v) > FAtomCalc / 2;
    TOriginScope scope(*this, wcvFromProgramA);
    SetValue(v);
    return differs;
}

bool TDoubleEditApplHandler::ReadsBackSame(double parsed) const {
    if (parsed <= kNoEditValueLimit) return FVar <= -3e38;
    // Takes the parsed number through the same clamp and rounding as SetValue, so the text passes
    // if recalling it would land on the stored value.
    double v = ClampValue(parsed);
    double atom = GetCurrentAtom(v);
    if (atom >= 1e-30 && std::fabs(v / atom) > 2147483647.0) atom = Snap125(std::fabs(v) * 5e-10);
    if (atom >= 1e-30) v = std::nearbyint(v / atom) * atom;
    return std::fabs(v - FVar) <= atom * 1e-6 || v == FVar;
}

std::string TDoubleEditApplHandler::GetHndInfo() const {
    return FormatDot("\tFloat-type  \t(%.5g to %.5g, %s)", FMin, FMax, FDimension.c_str());
}

// ---------------------------------------------------------------------------------------------------
void TIntEditApplHandler::SetValue(double v) {
    v = ClampValue(v);
    if (FFuncUnicalValues && !FUnicalIncrementDecrement)
        FFuncUnicalValues(GetWhoChangedVariableWithoutAssert(), v, tacfCoarse, false, true);
    const double r = std::nearbyint(v);
    // Converting a double outside the 64-bit range is undefined, so values from 9.2e18 on, just
    // under 2^63, saturate before the cast.
    const int64_t nv = r >= 9.2e18 ? INT64_MAX : (r <= -9.2e18 ? INT64_MIN : static_cast<int64_t>(r));
    const int64_t old = FVar;
    const bool changed = FUnconditionallyChange || nv != old;
    FUnconditionallyChange = false;
    ChangeRoutine(
        changed, [&] { return std::to_string(old); }, [&] { FVar = nv; }, !FChangeRepeated);
}

void TIntEditApplHandler::SetInitValue(double v) { FVar = static_cast<int64_t>(std::nearbyint(v)); }

bool TIntEditApplHandler::ChangeValueFromProgram(int64_t v) {
    const bool differs = v != FVar;
    TOriginScope scope(*this, wcvFromProgramA);
    SetValue(static_cast<double>(v));
    return differs;
}

int32_t TIntEditApplHandler::GetValueForProgram() const {
    // The stored value has 64 bits: 3000000000 is returned as 2147483647 instead of wrapping.
    if (FVar > INT32_MAX) return INT32_MAX;
    if (FVar < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(FVar);
}

bool TIntEditApplHandler::ReadsBackSame(double parsed) const {
    return parsed > kNoEditValueLimit && static_cast<int64_t>(std::nearbyint(ClampValue(parsed))) == FVar;
}

std::string TIntEditApplHandler::GetHndInfo() const {
    return FormatDot("\tInteger-type \t(%g to %g, %s)", FMin, FMax, FDimension.c_str());
}

// ---------------------------------------------------------------------------------------------------
TPseudo_EditApplHandler::TPseudo_EditApplHandler(std::string aName, TGetProgressValue GetProgressValueFromBoss,
                                                 TSendEditCommand SendEditCommandToBoss,
                                                 TGetDirectValue GetDirectValueFromBoss,
                                                 TSendDirectValue SendDirectValueToBoss, bool MiddleButtonIcon_D)
    : TProtoEditApplHandler(std::move(aName), nullptr, nullptr),
      FButton2IsLetterD(MiddleButtonIcon_D),
      FSendDirectValueToBoss(std::move(SendDirectValueToBoss)),
      FGetDirectValueFromBoss(std::move(GetDirectValueFromBoss)),
      FGetProgressValueFromBoss(std::move(GetProgressValueFromBoss)),
      FSendEditCommandToBoss(std::move(SendEditCommandToBoss)) {}

void TPseudo_EditApplHandler::ExecCommand(const std::string& Argument, bool Querry, std::string& Result,
                                          bool UndoSetup) {
    TOriginScope scope(*this, FExecCommandBlocked ? FWhoChangedVariable : ExecOrigin(UndoSetup));
    // The number goes to the receiving function without limits or rounding here, and before the
    // query, so the reply can reflect it.
    if (!Argument.empty() && FSendDirectValueToBoss) FSendDirectValueToBoss(this, ParseValueWithPrefix(Argument));
    if (Querry) {
        if (FGetDirectValueFromBoss) {
            // Raised just while the getter runs, which marks the call as a query reply, in
            // contrast to the one from GetStringOfResult.
            const TFlagScope answering(FAnsweringQuery);
            Result = HeaderBlank(*this, UndoSetup) + FGetDirectValueFromBoss(this);
        } else
            Result = "Not Assigned FSendDirectValueToBoss";
    }
}

void TPseudo_EditApplHandler::MakeMinMidMaxValueFormSwitcher(TAMinMidMax which) {
    if (!FSendEditCommandToBoss) return;
    TOriginScope scope(*this, wcvFromSwitcherA);
    FSendEditCommandToBoss(this, which == ammmMin ? ecbMin : (which == ammmMax ? ecbMax : ecbMid), false);
}

std::string TPseudo_EditApplHandler::GetStringOfResult(bool) {
    return FGetDirectValueFromBoss ? FGetDirectValueFromBoss(this) : std::string();
}

void TPseudo_EditApplHandler::SetChangingCommand(TAEditHandlerChangingCommand ChCmnd, int) {
    if (!FSendEditCommandToBoss) return;
    TOriginScope scope(*this, wcvFromSwitcherA);
    switch (ChCmnd) {
        case ehIncreaseCoarse:
        case ehDecreaseCoarse:
        case ehIncreaseFine:
        case ehDecreaseFine:
            // The cast relies on the four step commands having the same numeric values in both
            // enumerations. The command is remembered because ehRepeat does not say which step to
            // repeat.
            FCommandBeforeRepeat = static_cast<TEditCommandToBoss>(ChCmnd);
            FSendEditCommandToBoss(this, FCommandBeforeRepeat, false);
            break;
        case ehRepeat: FSendEditCommandToBoss(this, FCommandBeforeRepeat, true); break;
        default: break;
    }
}

void TPseudo_EditApplHandler::SetValueFromSwitcher(double v) {
    TOriginScope scope(*this, wcvFromSwitcherA);
    if (FSendDirectValueToBoss) FSendDirectValueToBoss(this, v);
}

double TPseudo_EditApplHandler::GetBehavProgrValue() {
    return FGetProgressValueFromBoss ? FGetProgressValueFromBoss(this) : 0;
}

}  // namespace zs

/*
 * Lets the TDR code drive the functions F1 and F2 by changing their settings through mnemonics, as
 * a program change rather than direct writes to their fields. InstallTdrAnalysis puts these
 * operations and the TDR measurement calls into the hooks of the core, signal and analysis
 * modules, which then reach them without calling this code directly.
 */
#include "program/TdrWiring.h"

#include "analysis/math/MathFunctions.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "framework/SettingsAccess.h"
#include "integrity/TdrMeas.h"
#include "integrity/TdrNormalization.h"
#include "integrity/TdrWizard.h"
#include "program/ProgramState.h"

namespace zs {

namespace {

// Function indexes count from 0 and mnemonics from 1: F(0) is "F1:", F(1) is "F2:".
std::string F(int fn) { return "F" + std::to_string(fn + 1) + ":"; }

// Finds the handler's kind by trying the casts in turn and converts the number to suit it: integer
// kinds drop the fraction (2.9 becomes 2), an on/off setting takes any nonzero value as on. An
// unknown mnemonic or another kind of handler is passed over silently.
void Set(TProgramState& st, const std::string& mnemonic, double v) {
    TAppleHandler* h = FindSetting(&st.Env(), mnemonic);
    if (auto* d = dynamic_cast<TDoubleEditApplHandler*>(h))
        d->ChangeValueFromProgram(v);
    else if (auto* i = dynamic_cast<TIntEditApplHandler*>(h))
        i->ChangeValueFromProgram(static_cast<int64_t>(v));
    else if (auto* r = dynamic_cast<TRadioSwApplHandler*>(h))
        r->ChangeValueFromProgram(static_cast<int>(v));
    else if (auto* s = dynamic_cast<TSourceApplHandler*>(h))
        s->ChangeValueFromProgram(static_cast<int>(v));
    else if (auto* o = dynamic_cast<TOnOffAppleHandler*>(h))
        o->ChangeValueFromProgram(v != 0);
}

void Disable(TProgramState& st, const std::string& mnemonic, bool off) {
    if (TAppleHandler* h = FindSetting(&st.Env(), mnemonic)) h->SetDisabled(off);
}

}  // namespace

void ShowTdrCorrectedFunction(TProgramState& st, int fn, int channel, const std::string& name) {
    // Only F1 and F2 are served; other indexes change nothing.
    if (fn < 0 || fn > 1) return;
    const std::string f = F(fn);
    Set(st, f + "SpecOperat", 1);
    // Channel 1 selects the second channel, any other number the first.
    Set(st, f + "Source1", channel == 1 ? snCh2 : Ch1);
    Set(st, "SHADOW:" + f + "Meas:Operation", t1oAdditionNorm);
    st.Signal.YT(snF1 + fn).SetSignalFullName(name);
}

void HideTdrCorrectedFunction(TProgramState& st, int fn) {
    if (fn < 0 || fn > 1) return;
    const std::string f = F(fn);
    Set(st, f + "SpecOperat", 0);
    Set(st, f + "On", 0);
    // The operation follows the category's list again.
    Set(st, f + "ArithmOp", 8);
    Set(st, f + "ArithmOp", 0);
}

// Switching off frees "F1:Visible" and turns F1 off, but leaves its category, sources and scaling
// as they were; `dut` matters only when switching on.
void SetTdrPairedDutFunction(TProgramState& st, bool on, int dut) {
    if (!on) {
        Disable(st, "F1:Visible", false);
        Set(st, "F1:On", 0);
        return;
    }
    Set(st, "F1:Category", 0);
    Set(st, "F1:ArithmOp", dut == dutDiffer ? 1 : 0);
    Set(st, "F1:ResMult", 1);
    Set(st, "F1:ResOffset", 0);
    Set(st, "F1:Const", 0);
    Set(st, "F1:Source1", Ch1);
    Set(st, "F1:Source2", snCh2);
    // Switched on after operation, scaling and sources are set, so F1 does not start with its
    // former ones.
    Set(st, "F1:On", 1);
    Disable(st, "F1:Visible", true);
}

void ResetTdrChannelFunction(TProgramState& st, int fn) {
    if (fn < 0 || fn > 1) return;
    const std::string f = F(fn);
    Set(st, f + "SpecOperat", 0);
    Set(st, f + "On", 0);
    // The category comes before the operation, because the operation is chosen from the category's
    // list. HideTdrCorrectedFunction leaves the category alone.
    Set(st, f + "Category", 0);
    Set(st, f + "ArithmOp", 8);
    Set(st, f + "ArithmOp", 0);
}

// The hooks keep a pointer to the program state, so it must stay at its address for as long as
// they can be called.
void InstallTdrAnalysis(TProgramState& st) {
    TProgramState* p = &st;
    st.Core.Hooks.ClearTdrMeasStatistics = [p] { ClearTdrMeasStatistics(*p); };
    TTdrHooks& h = st.Signal.Tdr.Hooks;
    h.IsNormalizationWindowOpen = [p] { return IsTdrNormalizationWindowOpen(*p); };
    h.BuildNormalizationStep = [p](int ch) { BuildNormalizationStep(*p, ch); };
    h.SetTdrMeasParameters = [p](int source, bool tdt, uint64_t mask) { SetTdrMeasParameters(*p, source, tdt, mask); };
    h.ShowTdrMargins = [p](bool visible, int source) { ShowTdrMargins(*p, visible, source); };
    h.ResetTdrMeasFlag = [p] { ResetTdrMeasFlag(*p); };
    h.RestartTdrChannelStatistics = [p](int ch) { RestartTdrChannelStatistics(*p, ch); };
    h.ShowCorrectedFunction = [p](int fn, int ch, const std::string& name) {
        ShowTdrCorrectedFunction(*p, fn, ch, name);
    };
    h.HideCorrectedFunction = [p](int fn) { HideTdrCorrectedFunction(*p, fn); };
    h.SetPairedDutFunction = [p](bool on, int dut) { SetTdrPairedDutFunction(*p, on, dut); };
    h.ResetChannelFunction = [p](int fn) { ResetTdrChannelFunction(*p, fn); };
    st.Analysis.Meas.Hooks.CalcNormalizedTdrSignal = [p](int fn) { return CalcNormalizedTdrSignal(*p, fn); };
}

}  // namespace zs

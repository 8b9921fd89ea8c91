/*
 * Builds a one-page generator menu whose controls serve either of two outputs. The constructor
 * makes each control once; choosing an output then moves the page's group mnemonic, so that
 * controls bound by a bare name follow without being remade. Changes arrive through an output
 * button or through a setting, and ChangeFewMnemonics does the rebinding for both. FLoading holds
 * that back until the constructor has made the controls.
 */
#include "gui/signal/AwgSideMenu.h"

#include "common/ScopedValue.h"
#include "core/HelpAndAbout.h"
#include "framework/HandlerKinds.h"
#include "gui/signal/SideMenuControls.h"

namespace zs::gui {

TAWG_SM_Apple::TAWG_SM_Apple(TProgramState& st, QWidget* owner) : TAppleSideMenuForm(st, owner) {
    setObjectName("AWG_SM_Apple");
    setProperty("helpContext", kHelpGenerators);
    FPage = AddPage("AWG", AwgMenuGroup(0));
    // The tag counts from 1, as ActiveSignal does, while AwgMenuGroup and the Out array count from
    // 0.
    for (int tag = 1; tag <= 2; ++tag) {
        auto* b = SmButton<TApplSourceOnOffBtnWidget>(st, FPage, tag == 1 ? "asooAwg1" : "asooAwg2",
                                                      ":SHADOW:Select:AWGOut" + std::to_string(tag),
                                                      "Out " + std::to_string(tag), "", tag == 1 ? 8 : 116, 24);
        // The output turned on becomes the menu's signal, and the controls follow it.
        // The button tells of the change before it takes the new value: the setting says whether it is on.
        b->Control().SetOnUpdateMe([this, tag](TAppl_Switcher& s) {
            const auto* h = dynamic_cast<const TOnOffAppleHandler*>(s.MyHandler());
            // A button going off is ignored, and so is one whose output is already the active
            // signal, which stops needless rebinding.
            if (FLoading || !h || !h->GetValueForProgram() || ActiveSignal() == tag) return;
            SetActiveSignal(tag);
            UpdateMnemonics();
        });
    }
    SmButton<TApplOnOffButtonWidget>(st, FPage, "oobOn", "On", "On", "", 8, 56);
    SmButton<TApplOnOffButtonWidget>(st, FPage, "ooInvert", "Invert", "Invert", "", 116, 56);
    SmGrid(st, FPage, "rbgWaveforms", "Wfm", "Waveform",
           {.Items = {"Sine", "Square", "Pulse", "Ramp", "DC", "PRBS", "Arbitrary", "Noise"},
            .Columns = 2,
            .X = 8,
            .Y = 106,
            .W = 208,
            .H = 76});
    SmEditor(st, FPage, "edPeriod", "Period", "Period", 8, 206);
    SmEditor(st, FPage, "edFreq", "Freq", "Frequency", 116, 206);
    SmEditor(st, FPage, "edPhase", "Phase", "Phase", 8, 270);
    FXParam =
        SmEditor(st, FPage, "edXParam", AwgExtraEditor(awSine).Mnemonic, AwgExtraEditor(awSine).Caption, 116, 270);
    SmEditor(st, FPage, "edAmplPp", "AmplPp", "Amplitude", 8, 334);
    SmEditor(st, FPage, "edOffset", "Offset", "Offset", 116, 334);
    SmEditor(st, FPage, "edHigh", "High", "High", 8, 398);
    SmEditor(st, FPage, "edLow", "Low", "Low", 116, 398);
    SmGrid(st, FPage, "rgOutLoad", "LoadType", "Out Load",
           {.Items = {"50 Ω", "Hi Z", "Select"}, .Columns = 3, .X = 8, .Y = 468, .W = 208, .H = 24});
    SmEditor(st, FPage, "edLoadOhm", "LoadOhm", "Out Load", 8, 512);
    SmGrid(st, FPage, "rgDualChan", ":AWG:DualChan", "Dual Chan",
           {.Items = {"Off", "Out 1 tracks Out 2", "Out 2 tracks Out 1"},
            .Columns = 1,
            .X = 8,
            .Y = 582,
            .W = 208,
            .H = 57});
    SmGrid(st, FPage, "rgLoadType", ":AWG:LoadType", "Tracking",
           {.Items = {"Full Tracking", "Freq Tracking", "Amp Tracking"},
            .Columns = 1,
            .X = 8,
            .Y = 664,
            .W = 208,
            .H = 57});
    // Has to precede the call: ChangeFewMnemonics returns at once while FLoading is true, and the
    // extra editor would stay on the sine's parameter.
    FLoading = false;
    ChangeFewMnemonics();
}

// Keeps the two select settings exclusive: signal 2 writes false to output 0 and true to output 1,
// while signal 0 writes false to both. An output without a select handler is passed over.
void TAWG_SM_Apple::ActiveSignalChanged(int signal) {
    TAwgUnit& u = FState.Signal.Awg;
    for (int out = 0; out < 2; ++out)
        if (TSourceButtonAppleHandler* h = u.Out[static_cast<size_t>(out)].Select)
            h->ChangeValueFromProgram(signal == out + 1);
}

void TAWG_SM_Apple::FollowSettings() {
    if (FLoading) return;
    const int out = Output();
    const TRadioSwApplHandler* wfm = FState.Signal.Awg.Out[static_cast<size_t>(out)].Wfm;
    // Rebinds only on a difference, as this runs after every change of a setting. The fallback to
    // the sine must match the one in ChangeFewMnemonics, or the comparison could fail each time.
    if (FPage->GroupMnemonics() != AwgMenuGroup(out) ||
        FXParam->Switcher().Mnemonics() != AwgExtraEditor(wfm ? wfm->GetValueForProgram() : awSine).Mnemonic)
        UpdateMnemonics();
}

void TAWG_SM_Apple::ChangeFewMnemonics() {
    if (FLoading || FRebinding) return;
    // A call that comes back here during the rebinding returns at once; the scoped value restores
    // the flag on leaving.
    TScopedValue<bool> busy(FRebinding, true);
    const int out = Output();
    FPage->SetGroupMnemonics(AwgMenuGroup(out));
    const TRadioSwApplHandler* wfm = FState.Signal.Awg.Out[static_cast<size_t>(out)].Wfm;
    const TAwgExtraEditor x = AwgExtraEditor(wfm ? wfm->GetValueForProgram() : awSine);
    FXParam->SetMnemonics(x.Mnemonic);
    FXParam->ApplCompLabel()->SetText(x.Caption);
}

void RegisterAwgSideMenu() {
    RegisterSideMenuForm(
        SMAWG, [](TProgramState& st, QWidget* owner) -> TAppleSideMenuForm* { return new TAWG_SM_Apple(st, owner); });
}

}  // namespace zs::gui

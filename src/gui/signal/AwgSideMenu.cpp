#include "gui/signal/AwgSideMenu.h"

#include "common/ScopedValue.h"
#include "framework/HandlerKinds.h"
#include "gui/signal/MenuControlMaking.h"

namespace zs::gui {

using namespace menu;

TAWG_SM_Apple::TAWG_SM_Apple(TProgramState& st, QWidget* owner) : TAppleSideMenuForm(st, owner) {
    setObjectName("AWG_SM_Apple");
    FPage = AddPage("AWG", AwgMenuGroup(0));
    for (int tag = 1; tag <= 2; ++tag) {
        auto* b = Button<TApplSourceOnOffBtnWidget>(st, FPage, tag == 1 ? "asooAwg1" : "asooAwg2",
                                                    ":SHADOW:Select:AWGOut" + std::to_string(tag),
                                                    "Out " + std::to_string(tag), tag == 1 ? 8 : 116, 24);
        // The output turned on becomes the menu's signal, and the controls follow it.
        // The button tells of the change before it takes the new value: the setting says whether it is on.
        b->Control().SetOnUpdateMe([this, tag](TAppl_Switcher& s) {
            const auto* h = dynamic_cast<const TOnOffAppleHandler*>(s.MyHandler());
            if (FLoading || !h || !h->GetValueForProgram() || ActiveSignal() == tag) return;
            SetActiveSignal(tag);
            UpdateMnemonics();
        });
    }
    Button<TApplOnOffButtonWidget>(st, FPage, "oobOn", "On", "On", 8, 56);
    Button<TApplOnOffButtonWidget>(st, FPage, "ooInvert", "Invert", "Invert", 116, 56);
    Radio(st, FPage, "rbgWaveforms", "Wfm", "Waveform",
          {"Sine", "Square", "Pulse", "Ramp", "DC", "PRBS", "Arbitrary", "Noise"}, 2, 8, 106, 208, 76)
        ->Control()
        .SetOnUpdateMe([this](TAppl_Switcher&) { UpdateMnemonics(); });
    Editor(st, FPage, "edPeriod", "Period", "Period", 8, 206);
    Editor(st, FPage, "edFreq", "Freq", "Frequency", 116, 206);
    Editor(st, FPage, "edPhase", "Phase", "Phase", 8, 270);
    FXParam = Editor(st, FPage, "edXParam", AwgExtraEditor(awSine).Mnemonic, AwgExtraEditor(awSine).Caption, 116, 270);
    Editor(st, FPage, "edAmplPp", "AmplPp", "Amplitude", 8, 334);
    Editor(st, FPage, "edOffset", "Offset", "Offset", 116, 334);
    Editor(st, FPage, "edHigh", "High", "High", 8, 398);
    Editor(st, FPage, "edLow", "Low", "Low", 116, 398);
    Radio(st, FPage, "rgOutLoad", "LoadType", "Out Load", {"50 Ω", "Hi Z", "Select"}, 3, 8, 468, 208, 24);
    Editor(st, FPage, "edLoadOhm", "LoadOhm", "Out Load", 8, 512);
    Radio(st, FPage, "rgDualChan", ":AWG:DualChan", "Dual Chan", {"Off", "Out 1 tracks Out 2", "Out 2 tracks Out 1"},
          1, 8, 582, 208, 57);
    Radio(st, FPage, "rgLoadType", ":AWG:LoadType", "Tracking", {"Full Tracking", "Freq Tracking", "Amp Tracking"}, 1,
          8, 664, 208, 57);
    FLoading = false;
    ChangeFewMnemonics();
}

void TAWG_SM_Apple::ActiveSignalChanged(int signal) {
    TAwgUnit& u = FState.Signal.Awg;
    for (int out = 0; out < 2; ++out)
        if (TSourceButtonAppleHandler* h = u.Out[static_cast<size_t>(out)].Select) h->ChangeValueFromProgram(signal == out + 1);
}

void TAWG_SM_Apple::ChangeFewMnemonics() {
    if (FLoading || FRebinding) return;
    TScopedValue<bool> busy(FRebinding, true);
    const int out = Output();
    FPage->SetGroupMnemonics(AwgMenuGroup(out));
    const TRadioSwApplHandler* wfm = FState.Signal.Awg.Out[static_cast<size_t>(out)].Wfm;
    const TAwgExtraEditor x = AwgExtraEditor(wfm ? wfm->GetValueForProgram() : awSine);
    FXParam->SetMnemonics(x.Mnemonic);
    FXParam->ApplCompLabel()->SetText(x.Caption);
}

void RegisterAwgSideMenu() {
    RegisterSideMenuForm(SMAWG, [](TProgramState& st, QWidget* owner) -> TAppleSideMenuForm* {
        return new TAWG_SM_Apple(st, owner);
    });
}

}  // namespace zs::gui

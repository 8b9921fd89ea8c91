/*
 * Builds the channel menu and keeps it bound to one active channel. FBinding holds that channel
 * and the mnemonics chosen for it; the constructor, FollowSettings and ChangeFewMnemonics all work
 * from it. A source button sets the active signal, ActiveSignalChanged stores the channel and
 * selects its source, and the rebinding then refreshes the Setup page and the zoom part. FLoading
 * silences the source buttons while the form itself is changing things.
 */
#include "gui/signal/ChannelSideMenu.h"

#include "core/HelpAndAbout.h"
#include "display/ScreenLabels.h"
#include "gui/signal/SideMenuControls.h"
#include "program/SettingsAcrossModules.h"
#include "program/SideMenuFrame.h"
#include "signal/ChannelSettings.h"
#include "signal/WaveformSaveRecall.h"

namespace zs::gui {

TChan_SM_Apple::TChan_SM_Apple(TProgramState& st, QWidget* owner) : TAppleSideMenuForm(st, owner) {
    setObjectName("Chan_SM_Apple");
    // Read before any control is made, because the page's group and the editors below take their
    // first mnemonics from it.
    FBinding = ChannelMenuBinding(st, SelectedChannelMenuSource(st));
    FSetup = AddPage("Setup", FBinding.Group);
    FSetup->setObjectName("pnlSetup");
    FSetup->setProperty("helpContext", kHelpChannelSetup);
    QWidget* p = FSetup;

    for (int k = 0; k < 4; ++k) {
        const std::string caption = ChannelMnemonicPrefix(k, false);
        const std::string name = "sbCh" + std::to_string(k + 1);
        auto* b = SmButton<TApplSourceOnOffBtnWidget>(st, p, name.c_str(), ":SHADOW:Select:" + caption, caption,
                                                      k == 0 ? "Channel" : "", kSmCol1 + k * 52, 24, 51);
        b->Control().SetOnUpdateMe([this, k](TAppl_Switcher& s) {
            auto& on = static_cast<TApplSourceOnOffBtn&>(s);
            // Channels count from 0 and signals from 1, so button 2 (the third) asks for signal 3.
            // The channel already bound is ignored.
            if (FLoading || !on.isON() || k == FBinding.Channel) return;
            SetActiveSignal(k + 1);
            CallHook(FState.Core.SideMenus.Hooks.ReflectOntoMenus);
        });
        FSources[k] = b;
    }
    FScale = SmEditor(st, p, "edScale", FBinding.ScaleMnemonic, "Scale", kSmCol1, 72);
    FOffset = SmEditor(st, p, "edOffset", FBinding.OffsetMnemonic, "Offset", kSmCol2, 72);
    SmEditor(st, p, "edPosition", "Position", "Position", kSmCol1, 136);
    SmButton(st, p, "obVisible", "Display", "Visible", "Visible", kSmCol2, 136);
    SmButton(st, p, "obAcquire", "AcqOnlyEn", "Acquire", "Acquire", kSmCol2, 180);

    SmGrid(st, p, "rgAttenUnit", "Atten:Unit", "Mode",
           {.Items = {"Off", "Ratio", "dB"}, .Columns = 3, .X = kSmCol1, .Y = 240, .W = kSmFullWidth, .H = 24});
    FAtten = SmEditor(st, p, "edAttenuation", FBinding.AttenMnemonic, "Attenuation", kSmCol1, 290);
    SmLabel(st, p, "lblProbe", "Atten:Dongle", "Probe", kSmCol2, 300);
    // Button k sets value k: the items follow the setting's own order.
    SmGrid(st, p, "rgAttenDimens", "Atten:Dimens", "Units",
           {.Items = {"Volt", "Watt", "Ampere", "Unknown"},
            .Columns = 2,
            .X = kSmCol1,
            .Y = 356,
            .W = kSmFullWidth,
            .H = 48});

    // The model's part: bandwidth, inversion, coupling, impedance and the deskew kept out of sight.
    auto* model = PlaceControl(new QWidget(p), "pnlModel", 0, 412, 230, 150);
    // Positions from here to the deskew are relative to the model panel: y 18 lies at 412 + 18 =
    // 430 on the page.
    SmGrid(st, model, "rgBand", "Band", "Bandwidth",
           {.Items = {"Full", "Middle", "Narrow"}, .Columns = 3, .X = kSmCol1, .Y = 18, .W = kSmFullWidth, .H = 24});
    SmButton(st, model, "obInvert", "Invert", "Invert", "Invert", kSmCol1, 66);
    SmLabel(st, model, "lblCoupling", "FixCoupling", "Coupling", kSmCol2, 66);
    SmLabel(st, model, "lblImpedance", "FixImpedance", "Impedance", kSmCol1, 110);
    SmEditor(st, model, "edDeskew", "Deskew", "Deskew", kSmCol2, 100)->Logic().SetSwitherVisible(false);

    // The callbacks hold a pointer to the state, which must outlive the form. Those needing the
    // channel capture the form instead and read FBinding.Channel when pressed, so they act on the
    // channel active then.
    TProgramState* s = &st;
    SmPush(st, p, "pbAverage", "Average..", kSmCol1, 570, [s] { ChannelMenuAverage(*s); });
    SmPush(st, p, "pbSave", "Save..", kSmCol2, 570,
           [this] { RequestSaveSourceToDisk(FState, FBinding.Channel, false); });
    auto* autoscale =
        SmPush(st, p, "pbAutoscale", "Autoscale", kSmCol1, 600, [s] { CallHook(s->Core.Hooks.StartAutoscale, 0, 1); });
    // Decided once, as the form is made; a hook installed later enables the button only at the
    // next opening.
    autoscale->setEnabled(static_cast<bool>(st.Core.Hooks.StartAutoscale));
    SmPush(st, p, "pbMath", "Math..", kSmCol2, 600,
           [this] { AddNewMenu(FState, SMMath, FBinding.Channel + 1, SideOfMenu2(), 1); });
    SmPush(st, p, "pbMeasure", "Measure..", kSmCol1, 630, [this] { ChannelMenuMeasure(FState, FBinding.Channel); });
    SmPush(st, p, "pbLabel", "Label", kSmCol2, 630, [this] { ShowLabelsDialog(FState, FBinding.Channel); });
    FSetup->resize(230, 670);
    FZoom = std::make_unique<TZoomSideMenuPage>(st, *this);

    // Cleared only now that the editors and the zoom part exist, since a source button's callback
    // leads to code that uses them.
    FLoading = false;
    ChangeFewMnemonics();
}

TChan_SM_Apple::~TChan_SM_Apple() = default;

void TChan_SM_Apple::ActiveSignalChanged(int signal) {
    // Set ahead of the selection, so that the new channel's button finds itself already bound. The
    // mnemonics in FBinding still belong to the former channel until UpdateMnemonics.
    FBinding.Channel = ChannelOfMenuSignal(signal);
    const bool loading = FLoading;
    FLoading = true;
    SelectChannelMenuSource(FState, FBinding.Channel);
    // Puts back the earlier value instead of false, so a call made while loading does not end the
    // loading state.
    FLoading = loading;
    if (FZoom) FZoom->MakeSourceOfActiveZone(SideOfMenu2(), FBinding.Channel);
    UpdateMnemonics();
}

void TChan_SM_Apple::FollowSettings() {
    if (FLoading) return;
    // The rebinding takes the zoom part along, so its own check is needed only while the channel's
    // binding still holds.
    if (!(ChannelMenuBinding(FState, FBinding.Channel) == FBinding))
        UpdateMnemonics();
    else if (FZoom)
        FZoom->FollowSettings(SideOfMenu2());
}

void TChan_SM_Apple::ChangeFewMnemonics() {
    // Recomputes every mnemonic from the channel alone; the channel must therefore be stored
    // before this runs.
    FBinding = ChannelMenuBinding(FState, FBinding.Channel);
    FSetup->SetGroupMnemonics(FBinding.Group);
    FScale->SetMnemonics(FBinding.ScaleMnemonic);
    FOffset->SetMnemonics(FBinding.OffsetMnemonic);
    FAtten->SetMnemonics(FBinding.AttenMnemonic);
    AddPrefixToKingSizeLabel(FSetup, FBinding.LabelPrefix);
    if (FZoom) FZoom->ChangeFewZoomMnemonics(SideOfMenu2());
}

void RegisterChannelSideMenu(TProgramState& st) {
    (void)st;
    RegisterSideMenuForm(
        SMUsil, [](TProgramState& s, QWidget* owner) -> TAppleSideMenuForm* { return new TChan_SM_Apple(s, owner); });
}

void RemoveChannelSideMenu(TProgramState& st) {
    (void)st;
    // The null factory becomes an empty function, which the registry takes as a removal.
    RegisterSideMenuForm(SMUsil, nullptr);
}

}  // namespace zs::gui

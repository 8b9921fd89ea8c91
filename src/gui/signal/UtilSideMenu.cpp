#include "gui/signal/UtilSideMenu.h"

#include <QPushButton>

#include "core/HelpAndAbout.h"
#include "gui/framework/ApplButtonWidgets.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/framework/DropDownListBoxWidget.h"
#include "gui/framework/MnemonicPanel.h"
#include "gui/framework/PlaceControl.h"
#include "gui/instrument/BranchPlacesWindow.h"
#include "gui/signal/SideMenuControls.h"
#include "program/ProgramState.h"
#include "signal/AcqSettingsHooks.h"

namespace zs::gui {

namespace {

using TLiveUtilMenus = TLiveSideMenus<TUtil_SM_Apple>;

TApplEditorWidget* UtilEditor(TProgramState& st, QWidget* parent, const char* name, const std::string& mnemonic,
                              const std::string& label, int x, int y) {
    auto* e = PlaceControl(new TApplEditorWidget(parent, st.Env(), &st.Framework.Editors), name, x, y, 100, 45);
    e->SetMnemonics(mnemonic);
    e->ApplCompLabel()->SetText(label);
    return e;
}

TApplRadioBtnsGridWidget* Grid(TProgramState& st, QWidget* parent, const char* name, const std::string& mnemonic,
                               const std::string& label, std::vector<std::string> items, int columns, int x, int y,
                               int w, int h) {
    auto* g = PlaceControl(new TApplRadioBtnsGridWidget(st.Env(), parent), name, x, y, w, h);
    g->SetItems(items);
    g->Control().SetColumns(columns);
    g->SetMnemonics(mnemonic);
    g->ApplCompLabel()->SetText(label);
    return g;
}

}  // namespace

TUtil_SM_Apple::TUtil_SM_Apple(TProgramState& st, QWidget* owner) : TAppleSideMenuForm(st, owner) {
    setObjectName("Util_SM_Apple");
    setProperty("helpContext", kHelpUtility);

    // "Calibrate": when an autocalibration is proposed.
    TApplMenuPanelWidget* cal = AddPage("Calibrate", "Flash");
    cal->setObjectName("pnlCalibrate");
    auto* when = PlaceControl(new TApplCheckBtnsGridWidget(st.Env(), cal), "grdCalibrWhen", 8, 30, 200, 72);
    when->SetItems({"Power ON", "Periodically", "Temp Change"});
    when->Control().SetColumns(1);
    when->SetMnemonics(":Util:CalibrWhen");
    when->ApplCompLabel()->SetText("Calibrate When");
    UtilEditor(st, cal, "edCalPeriod", ":Util:CalPeriod", "Calibration Period", 8, 130);
    UtilEditor(st, cal, "edTempChange", ":Util:TempChange", "Temp Change", 112, 130);
    // The service window of the converter branches.
    auto* branches = PlaceControl(new QPushButton("Branch Places", cal), "btnBranchPlaces", 8, 190, 200, 26);
    connect(branches, &QPushButton::clicked, this, [this] { ShowBranchPlacesForm(FState, window()); });

    // "Demo": the simulated signals; its group follows the chosen channel.
    FDemo = AddPage("Demo", UtilDemoBinding(st, UtilDemoChannel(st)).PageGroup);
    FDemo->setObjectName("pnlDemo");
    Grid(st, FDemo, "grdChannel", ":Shadow:GSS:Channel", "Channel", {"Ch1", "Ch2", "Ch3", "Ch4"}, 4, 8, 24, 200, 24);
    Grid(st, FDemo, "grdGenerator", "Generator", "Generator", {"A", "B", "C", "D", "E", "Off"}, 6, 8, 70, 200, 24);
    Grid(st, FDemo, "grdOutput", "Output", "Output",
         {"Sine", "Pulse", "PRBS", "Clock", "Clk/16", "Patt.", "TDR", "TDT", "Ref."}, 5, 8, 116, 200, 48);
    Grid(st, FDemo, "grdPolarity", "Polarity", "Polarity", {"Positive", "Negative"}, 2, 8, 186, 200, 24);
    {
        const TUtilDemoBinding b = UtilDemoBinding(st, UtilDemoChannel(st));
        FCable = UtilEditor(st, FDemo, "edCable", b.CableMnemonic, b.CableCaption, 8, 230);
        // Beside the cable: the circuit the simulated step meets, in the place of whichever output shows.
        auto circuitList = [&](const char* name, const std::string& mnemonic, const char* label,
                               std::vector<std::string> items) {
            auto* l = PlaceControl(new TDropDownListBox(FDemo, st.Env()), name, 112, 240, 100, 24);
            l->SetItems(items);
            l->SetMnemonics(mnemonic);
            l->ApplCompLabel()->SetText(label);
            return l;
        };
        FTdrCircuit = circuitList("ddTdrCircuit", b.TdrCircuit, "TDR Circuit",
                                  {"Off", "Open", "Short", "R50", "Rx", "RR5015050", "Lx", "Cx"});
        FTdtCircuit = circuitList("ddTdtCircuit", b.TdtCircuit, "TDT Circuit",
                                  {"Off", "Stimul", "DB6NS3", "RR5015050", "Lx", "Cx"});
    }
    // The panels take their groups before their controls are made, so that these bind at once.
    const TUtilDemoBinding first = UtilDemoBinding(st, UtilDemoChannel(st));
    FHoriz = PlaceControl(new TMnemonicPanel(FDemo), "pnlHoriz", 0, 280, 216, 110);
    FHoriz->SetGroupMnem(first.HorizGroup);
    UtilEditor(st, FHoriz, "edFrequency", "Frequency", "Frequency", 8, 16);
    UtilEditor(st, FHoriz, "edJitter", "Jitter", "Jitter", 112, 16);
    FPulseWidth = UtilEditor(st, FHoriz, "edPulseWidth", "PulseWidth", "Pulse Width", 8, 80);
    FPulseRise = UtilEditor(st, FHoriz, "edPulseRise", "PulseRiseT", "Rise Time", 112, 80);
    FPulseFall = UtilEditor(st, FHoriz, "edPulseFall", "PulseFallT", "Fall Time", 8, 144);
    FStdFreq = PlaceControl(new TDropDownListBox(FHoriz, st.Env()), "ddStdFreq", 112, 154, 100, 24);
    FStdFreq->SetItems(UtilStdFreqItems(st));
    FStdFreq->SetMnemonics("StdFreq");
    FStdFreq->ApplCompLabel()->SetText("Std Frequency");
    FHoriz->resize(216, 190);
    FVert = PlaceControl(new TMnemonicPanel(FDemo), "pnlVert", 0, 470, 216, 130);
    FVert->SetGroupMnem(first.VertGroup);
    FLevels = PlaceControl(new TMnemonicPanel(FVert), "pnlLevels", 0, 0, 216, 130);
    FLevels->SetGroupMnem(first.LevelGroup);
    UtilEditor(st, FLevels, "edAmplitude", "Amplitude", "Amplitude", 8, 16);
    UtilEditor(st, FLevels, "edOffset", "Offset", "Offset", 112, 16);
    UtilEditor(st, FLevels, "edNoise", "Noise", "Noise", 8, 80);

    // "Calibrator": the calibrator output settings.
    TApplMenuPanelWidget* calibrator = AddPage("Calibrator", "InOut:Calibr");
    calibrator->setObjectName("pnlCalibrator");

    TLiveUtilMenus::Add(this);
    ChangeFewMnemonics();
}

TUtil_SM_Apple::~TUtil_SM_Apple() { TLiveUtilMenus::Remove(this); }

void TUtil_SM_Apple::UpdateBitRateItems() {
    FStdFreq->SetItems(UtilStdFreqItems(FState));
    FStdFreq->update();
}

void TUtil_SM_Apple::ChangeFewMnemonics() {
    FBinding = UtilDemoBinding(FState, UtilDemoChannel(FState));
    FDemo->SetGroupMnemonics(FBinding.PageGroup);
    FCable->SetMnemonics(FBinding.CableMnemonic);
    FCable->ApplCompLabel()->SetText(FBinding.CableCaption);
    FHoriz->SetGroupMnem(FBinding.HorizGroup);
    FVert->SetGroupMnem(FBinding.VertGroup);
    FLevels->SetGroupMnem(FBinding.LevelGroup);
    FPulseWidth->SetMnemonics(FBinding.PulseWidth);
    FPulseRise->SetMnemonics(FBinding.PulseRise);
    FPulseFall->SetMnemonics(FBinding.PulseFall);
    FPulseWidth->setEnabled(FBinding.PulseWidthEnabled);
    FPulseRise->setEnabled(FBinding.EdgesEnabled);
    FPulseFall->setEnabled(FBinding.EdgesEnabled);
    FTdrCircuit->SetMnemonics(FBinding.TdrCircuit);
    FTdtCircuit->SetMnemonics(FBinding.TdtCircuit);
    // The caption is a widget of its own beside the list: it goes with it.
    for (auto [list, shown] : {std::pair{FTdrCircuit, FBinding.ShowTdr}, std::pair{FTdtCircuit, FBinding.ShowTdt}}) {
        list->setVisible(shown);
        list->ApplCompLabel()->setVisible(shown);
    }
}

void TUtil_SM_Apple::FollowSettings() {
    if (!(UtilDemoBinding(FState, UtilDemoChannel(FState)) == FBinding)) UpdateMnemonics();
}

void InstallUtilitySideMenuHooks(TProgramState& st) {
    TProgramState* p = &st;
    st.Signal.AcqHooks->Window.UpdateBitRateItemsOfUtilityMenus = [p] {
        TLiveUtilMenus::ForEach(*p, [](TUtil_SM_Apple& f) { f.UpdateBitRateItems(); });
    };
}

void RemoveUtilitySideMenuHooks(TProgramState& st) {
    st.Signal.AcqHooks->Window.UpdateBitRateItemsOfUtilityMenus = nullptr;
}

void RegisterUtilitySideMenu() {
    RegisterSideMenuForm(SMUtility, [](TProgramState& st, QWidget* owner) -> TAppleSideMenuForm* {
        return new TUtil_SM_Apple(st, owner);
    });
}

}  // namespace zs::gui

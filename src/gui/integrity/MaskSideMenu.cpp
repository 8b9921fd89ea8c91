#include "gui/integrity/MaskSideMenu.h"

#include "framework/HandlerKinds.h"
#include "gui/framework/MnemonicPanel.h"
#include "gui/signal/SideMenuControls.h"
#include "integrity/MaskTest.h"

namespace zs::gui {

TMask_SM_Apple::TMask_SM_Apple(TProgramState& st, QWidget* owner) : TAppleSideMenuForm(st, owner) {
    setObjectName("Mask_SM_Apple");
    TApplMenuPanelWidget* p = AddPage("Setup", "Mask");
    p->setObjectName("smpnlMask");
    SmButton(st, p, "ooMaskTestOn", "TestOn", "Mask Test", "", kSmCol1, 24);
    SmButton(st, p, "oobRun", "Testing", "Test", "", kSmCol2, 24);
    auto* source = PlaceControl(new TSourceListBox(p, st.Env()), "SourceListBox1", kSmCol1, 70, kSmWidth, 24);
    source->ApplCompLabel()->SetText("Compare with");
    source->SetMnemonics("CompareWith");

    static const std::vector<std::string> kCreate{"Std Mask", "Automask", "Edit Mask"};
    const char* const kGroups[3] = {"Std", "Auto", ":NoGpib:Mask:Edit"};
    const char* const kNames[3] = {"mnpnlMaskStd", "mnpnlMaskAuto", "mnpnlMaskEdit"};
    const char* const kGrids[3] = {"rbgCreateAs", "ApplRadioBtnsGrid4", "ApplRadioBtnsGrid5"};
    for (int g = 0; g < 3; ++g) {
        auto* panel = PlaceControl(new TMnemonicPanel(p), kNames[g], 0, 110, 230, 270);
        panel->SetGroupMnem(kGroups[g]);
        SmGrid(st, panel, kGrids[g], ":Mask:CreateAs", "Create Mask", kCreate, 3, kSmCol1, 20, kSmFullWidth, 24);
        FGroups[g] = panel;
        panel->hide();
    }
    TMnemonicPanel* std = FGroups[0];
    SmButton(st, std, "oobBuilding", "BuildImmediate", "Build", "", kSmCol1, 56);
    SmButton(st, std, "oobAlignment", "Align", "Alignment", "", kSmCol2, 56);
    auto* standards = PlaceControl(new TFlyListBox(std, st.Env()), "flbStandards", kSmCol1, 104, kSmFullWidth, 24);
    standards->ApplCompLabel()->SetText("Standard");
    standards->SetMnemonics("StdIndex");
    auto* masks = PlaceControl(new TFlyListBox(std, st.Env()), "flbMasks", kSmCol1, 150, kSmFullWidth, 24);
    masks->ApplCompLabel()->SetText("Mask");
    masks->SetMnemonics("MaskIndex");
    SmButton(st, std, "oobMarginsOn", "MarginsOn", "Margins", "", kSmCol1, 196);
    SmEditor(st, std, "edMarginsVal", "MarginsVal", "Margins", kSmCol2, 186);

    TMnemonicPanel* aut = FGroups[1];
    SmButton<TAppleSideMenuCommandBtnWidget>(st, aut, "smcBuild", "Build", "Build", "", kSmCol1, 56, kSmFullWidth);
    SmGrid(st, aut, "rbgAutoMskUnits", "Unit", "Units", {"Division", "Current"}, 1, 8, 104, kSmWidth, 48);
    auto* autoSource = PlaceControl(new TSourceListBox(aut, st.Env()), "slbAUtoMaskSource", 116, 104, kSmWidth, 24);
    autoSource->ApplCompLabel()->SetText("Source");
    autoSource->SetMnemonics("Source");
    SmEditor(st, aut, "edDeltaX", "DeltaX", "Delta X", 8, 170);
    SmEditor(st, aut, "edDeltaY", "Deltay", "Delta Y", 116, 170);

    TMnemonicPanel* edit = FGroups[2];
    SmButton(st, edit, "oobEditing", "Editing", "Edit", "", kSmCol1, 56);
    SmButton(st, edit, "ooAddPoly", "AddPoly", "Add Polygon", "", kSmCol2, 56);
    SmButton<TAppleSideMenuCommandBtnWidget>(st, edit, "cmdDelPoly", "DelPoly", "Delete Polygon", "", kSmCol1, 90);
    SmButton<TAppleSideMenuCommandBtnWidget>(st, edit, "cmdAddPoint", "AddPoint", "Add Point", "", kSmCol2, 90);
    SmButton<TAppleSideMenuCommandBtnWidget>(st, edit, "cmdDelPoint", "DelPoint", "Delete Point", "", kSmCol1, 124);
    SmButton<TAppleSideMenuCommandBtnWidget>(st, edit, "cmdDelAll", "DelAll", "Delete All", "", kSmCol2, 124);

    SmGrid(st, p, "rbgRunUntil", "RunUntil", "Run Until",
           {"Stop", "Failed Waveforms", "Failed Samples", "Waveforms", "Samples"}, 1, kSmCol1, 400, kSmWidth, 120);
    const TMaskCountEditor c = MaskCountEditorFor(0);
    FCount = SmEditor(st, p, "edNunberOf", c.Mnemonic, st.Env().Text(c.CaptionKey.c_str()), kSmCol2, 400);
    SmGrid<TApplCheckBtnsGridWidget>(st, p, "chbgSelectAction", "Action", "Select Action", {"Beep", "Save"}, 1, kSmCol2,
                                     460, kSmWidth, 48);
    SmButton<TAppleSideMenuCommandBtnWidget>(st, p, "smcEraseMask", "EraseMask", "Erase Mask", "", kSmCol1, 540,
                                              kSmFullWidth);
    TProgramState* s = &st;
    SmPush(st, p, "passRecallUser", "Recall User Mask", kSmCol1, 574, [s] { RecallUserMask(*s); });
    FSaveUser = SmPush(st, p, "passSaveUser", "Save User Mask", kSmCol2, 574, [s] { SaveUserMaskAs(*s); });
    p->resize(230, 610);

    // The group panel and the count editor follow their settings whoever changes them.
    FFollow.setInterval(200);
    connect(&FFollow, &QTimer::timeout, this, [this] { Follow(); });
    FFollow.start();
    Follow();
}

void TMask_SM_Apple::SetVisibilityCreateGroup(int createAs) {
    for (int g = 0; g < 3; ++g) FGroups[g]->setVisible(g == createAs);
    FShownGroup = createAs;
}

void TMask_SM_Apple::ChangeFewMnemonics() {
    const TMaskState& m = FState.Integrity.Mask;
    const int v = m.H.RunUntil ? m.H.RunUntil->GetValueForProgram() : 0;
    const TMaskCountEditor c = MaskCountEditorFor(v);
    FBoundRunUntil = v;
    if (!FCount) return;
    FCount->SetMnemonics(c.Mnemonic);
    FCount->ApplCompLabel()->SetText(FState.Env().Text(c.CaptionKey.c_str()));
}

void TMask_SM_Apple::AfterSwitchPanel() {
    TMaskState& m = FState.Integrity.Mask;
    if (m.H.Editing && m.H.Editing->GetValueForProgram()) m.H.Editing->ChangeValueFromProgram(false);
}

void TMask_SM_Apple::Follow() {
    const TMaskState& m = FState.Integrity.Mask;
    const int create = m.H.CreateAs ? m.H.CreateAs->GetValueForProgram() : 0;
    if (create != FShownGroup) SetVisibilityCreateGroup(create);
    const int run = m.H.RunUntil ? m.H.RunUntil->GetValueForProgram() : 0;
    if (run != FBoundRunUntil) UpdateMnemonics();
    if (FSaveUser) FSaveUser->setEnabled(MaskSaveUserEnabled(FState));
}

void RegisterMaskSideMenu() {
    RegisterSideMenuForm(SMMask, [](TProgramState& st, QWidget* owner) -> TAppleSideMenuForm* {
        return new TMask_SM_Apple(st, owner);
    });
}

}  // namespace zs::gui

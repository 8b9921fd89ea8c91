/*
 * Builds the mask test page and keeps it in step with the mask settings. The constructor makes the
 * controls, with three group panels stacked in one place, and then calls FollowSettings once to
 * bring them to the current values. From then on FollowSettings compares the settings with the
 * remembered FShownGroup and FBoundRunUntil and changes just what differs. Leaving the panel ends
 * mask editing.
 */
#include "gui/integrity/MaskSideMenu.h"

#include "framework/HandlerKinds.h"
#include "gui/framework/MnemonicPanel.h"
#include "gui/signal/SideMenuControls.h"
#include "integrity/MaskUnit.h"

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
    // The group panel, the count editor and "Save User Mask" follow their settings whoever changes them
    // (FollowSettings).
    for (int g = 0; g < 3; ++g) {
        auto* panel = PlaceControl(new TMnemonicPanel(p), kNames[g], 0, 110, 230, 270);
        panel->SetGroupMnem(kGroups[g]);
        SmGrid(st, panel, kGrids[g], ":Mask:CreateAs", "Create Mask",
               {.Items = kCreate, .Columns = 3, .X = kSmCol1, .Y = 20, .W = kSmFullWidth, .H = 24});
        FGroups[g] = panel;
        // The panels share the same rectangle, so they start hidden until FollowSettings picks
        // one.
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
    SmButton(st, std, "oobMarginsOn", "MarginsOn", "Margins", "", kSmCol1, 206);
    SmEditor(st, std, "edMarginsVal", "MarginsVal", "Margins", kSmCol2, 196);

    TMnemonicPanel* aut = FGroups[1];
    SmButton<TAppleSideMenuCommandBtnWidget>(st, aut, "smcBuild", "Build", "Build", "", kSmCol1, 56, kSmFullWidth);
    SmGrid(st, aut, "rbgAutoMskUnits", "Unit", "Units",
           {.Items = {"Division", "Current"}, .Columns = 1, .X = 8, .Y = 104, .W = kSmWidth, .H = 48});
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
           {.Items = {"Stop", "Failed Waveforms", "Failed Samples", "Waveforms", "Samples"},
            .Columns = 1,
            .X = kSmCol1,
            .Y = 400,
            .W = kSmFullWidth,
            .H = 120});
    // The editor starts with the mnemonic and caption for run-until value 0; ChangeFewMnemonics
    // rebinds it to the value in force.
    const TMaskCountEditor c = MaskCountEditorFor(0);
    FCount = SmEditor(st, p, "edNunberOf", c.Mnemonic, st.Env().Text(c.CaptionKey.c_str()), kSmCol1, 540);
    SmGrid<TApplCheckBtnsGridWidget>(
        st, p, "chbgSelectAction", "Action", "Select Action",
        {.Items = {"Beep", "Save"}, .Columns = 1, .X = kSmCol2, .Y = 540, .W = kSmWidth, .H = 48});
    // "Save User Mask" is enabled exactly when "Erase Mask" is (a mask image exists).
    SmButton<TAppleSideMenuCommandBtnWidget>(st, p, "smcEraseMask", "EraseMask", "Erase Mask", "", kSmCol1, 602,
                                             kSmFullWidth);
    // The button handlers keep this pointer, so the program state must outlive the form.
    TProgramState* s = &st;
    SmPush(
        st, p, "passRecallUser", "Recall User Mask", kSmCol1, 636, [s] { RecallUserMask(*s); }, 106);
    FSaveUser = SmPush(st, p, "passSaveUser", "Save User Mask", kSmCol2, 636, [s] { SaveUserMaskAs(*s); });
    p->resize(230, 672);
    // Both remembered values are still -1 here, so for a setting of 0 or more this first call
    // shows a group and asks for the count editor to be rebound.
    FBuilt = true;
    FollowSettings();
}

void TMask_SM_Apple::SetVisibilityCreateGroup(int createAs) {
    // One panel at most is shown: createAs 1 shows the automatic group and hides the other two,
    // and a value outside 0 to 2 hides all three.
    for (int g = 0; g < 3; ++g) FGroups[g]->setVisible(g == createAs);
    FShownGroup = createAs;
}

// Points the count editor at the setting that belongs to the current run-until choice and changes
// its caption with it. A missing RunUntil handler counts as 0.
void TMask_SM_Apple::ChangeFewMnemonics() {
    const TMaskState& m = FState.Integrity.Mask;
    const int v = m.H.RunUntil ? m.H.RunUntil->GetValueForProgram() : 0;
    const TMaskCountEditor c = MaskCountEditorFor(v);
    // Remembered even when the editor doesn't exist yet; FollowSettings compares against it to see
    // whether a rebind is due.
    FBoundRunUntil = v;
    if (!FCount) return;
    FCount->SetMnemonics(c.Mnemonic);
    FCount->ApplCompLabel()->SetText(FState.Env().Text(c.CaptionKey.c_str()));
}

void TMask_SM_Apple::AfterSwitchPanel() {
    TMaskState& m = FState.Integrity.Mask;
    // Editing is switched off just when it is on, so an ordinary panel switch causes no change of
    // the setting.
    if (m.H.Editing && m.H.Editing->GetValueForProgram()) m.H.Editing->ChangeValueFromProgram(false);
}

void TMask_SM_Apple::FollowSettings() {
    if (!FBuilt) return;  // the controls bind while they are made
    const TMaskState& m = FState.Integrity.Mask;
    const int create = m.H.CreateAs ? m.H.CreateAs->GetValueForProgram() : 0;
    // The group is switched on a real change alone, which spares the panels needless hiding and
    // showing when an unrelated setting moves.
    if (create != FShownGroup) SetVisibilityCreateGroup(create);
    const int run = m.H.RunUntil ? m.H.RunUntil->GetValueForProgram() : 0;
    // UpdateMnemonics is the form's general rebind, so it is asked for just when the run-until
    // value differs from the bound one.
    if (run != FBoundRunUntil) UpdateMnemonics();
    // Refreshed on every pass past the check above, because the state of the mask image has no
    // remembered value here to compare with.
    if (FSaveUser) FSaveUser->setEnabled(MaskSaveUserEnabled(FState));
}

void RegisterMaskSideMenu() {
    // The factory makes a new form for the state and owner it is given.
    RegisterSideMenuForm(
        SMMask, [](TProgramState& st, QWidget* owner) -> TAppleSideMenuForm* { return new TMask_SM_Apple(st, owner); });
}

}  // namespace zs::gui
